/*
 * Carries the reason for a failed Wi-Fi join as a kind and two texts. The constructor is private,
 * so values are made through connectFailed, which fills both texts, or interfaceNotFound, which
 * leaves them empty.
 */
#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// Why a Wi-Fi network was not joined. No message texts of its own: `message` is the tool's.
class WifiServiceError : public std::exception {
public:
    enum class Kind { connectFailed, interfaceNotFound };

    static WifiServiceError connectFailed(QString ssid, QString message) {
        return WifiServiceError(Kind::connectFailed, std::move(ssid), std::move(message));
    }
    static WifiServiceError interfaceNotFound() { return WifiServiceError(Kind::interfaceNotFound, {}, {}); }

    Kind kind() const { return m_kind; }
    const QString& ssid() const { return m_ssid; }
    const QString& message() const { return m_message; }
    // Returns literals, so nothing is allocated and the pointer stays valid; the readable reason
    // is in message(). A further Kind would need its own branch here, or it would be reported as
    // interfaceNotFound.
    const char* what() const noexcept override { return m_kind == Kind::connectFailed ? "connectFailed" : "interfaceNotFound"; }

    friend bool operator==(const WifiServiceError& a, const WifiServiceError& b) { return a.m_kind == b.m_kind && a.m_ssid == b.m_ssid && a.m_message == b.m_message; }

private:
    WifiServiceError(Kind kind, QString ssid, QString message)
        : m_kind(kind)
        , m_ssid(std::move(ssid))
        , m_message(std::move(message)) {}

    Kind m_kind;
    QString m_ssid;
    QString m_message;
};

} // namespace tessarune
