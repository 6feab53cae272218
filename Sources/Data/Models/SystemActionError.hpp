#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// Why a system action failed; `op` is the action's stored name ("lockScreen"). No message texts of
// its own: `message` is the mechanism's.
class SystemActionError : public std::exception {
public:
    enum class Kind { executionFailed, unsupported };

    static SystemActionError executionFailed(QString op, QString message) {
        return SystemActionError(Kind::executionFailed, std::move(op), std::move(message));
    }
    static SystemActionError unsupported(QString op) { return SystemActionError(Kind::unsupported, std::move(op), {}); }

    Kind kind() const { return m_kind; }
    const QString& op() const { return m_op; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_kind == Kind::executionFailed ? "executionFailed" : "unsupported"; }

    friend bool operator==(const SystemActionError& a, const SystemActionError& b) { return a.m_kind == b.m_kind && a.m_op == b.m_op && a.m_message == b.m_message; }

private:
    SystemActionError(Kind kind, QString op, QString message)
        : m_kind(kind)
        , m_op(std::move(op))
        , m_message(std::move(message)) {}

    Kind m_kind;
    QString m_op;
    QString m_message;
};

} // namespace tessarune
