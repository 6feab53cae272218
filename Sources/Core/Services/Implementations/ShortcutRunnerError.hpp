#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// Why a Shortcut run failed. No message texts of its own: `message` is the tool's.
class ShortcutRunnerError : public std::exception {
public:
    enum class Kind { runFailed, timedOut };

    // The tool could not be started, the input could not be written, or the run ended with a
    // non-zero status; `message` says why.
    static ShortcutRunnerError runFailed(QString name, QString message) {
        return ShortcutRunnerError(Kind::runFailed, std::move(name), std::move(message));
    }
    // The run did not end within its limit and was stopped.
    static ShortcutRunnerError timedOut(QString name) { return ShortcutRunnerError(Kind::timedOut, std::move(name), {}); }

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_kind == Kind::runFailed ? "runFailed" : "timedOut"; }

    friend bool operator==(const ShortcutRunnerError& a, const ShortcutRunnerError& b) { return a.m_kind == b.m_kind && a.m_name == b.m_name && a.m_message == b.m_message; }

private:
    ShortcutRunnerError(Kind kind, QString name, QString message)
        : m_kind(kind)
        , m_name(std::move(name))
        , m_message(std::move(message)) {}

    Kind m_kind;
    QString m_name;
    QString m_message;
};

} // namespace tessarune
