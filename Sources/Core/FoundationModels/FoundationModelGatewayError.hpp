#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// A failure of the on-device language model gateway. Carries no message text; the reporter words it.
class FoundationModelGatewayError : public std::exception {
public:
    enum class Kind { generationFailed, unavailable };

    static FoundationModelGatewayError generationFailed(QString detail) {
        return FoundationModelGatewayError(Kind::generationFailed, std::move(detail));
    }
    static FoundationModelGatewayError unavailable() { return FoundationModelGatewayError(Kind::unavailable, {}); }

    Kind kind() const { return m_kind; }
    // The payload of generationFailed; empty otherwise.
    const QString& detail() const { return m_detail; }

    const char* what() const noexcept override {
        return m_kind == Kind::generationFailed ? "generationFailed" : "unavailable";
    }

private:
    FoundationModelGatewayError(Kind kind, QString detail)
        : m_kind(kind)
        , m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_detail;
};

} // namespace tessarune
