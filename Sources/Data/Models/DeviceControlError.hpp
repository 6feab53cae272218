#pragma once

#include <QString>

#include <exception>

namespace tessarune {

// Why a device operation failed. `name` is the operation's device name; `code` the failing
// status. No message texts: whoever reports the error words it.
class DeviceControlError : public std::exception {
public:
    enum class Kind { deviceNotFound, connectionFailed, audioDeviceNotFound, routeFailed, unsupported, serviceUnavailable };

    static DeviceControlError deviceNotFound(QString name) { return {Kind::deviceNotFound, std::move(name), 0}; }
    static DeviceControlError connectionFailed(QString name, int code) { return {Kind::connectionFailed, std::move(name), code}; }
    static DeviceControlError audioDeviceNotFound(QString name) { return {Kind::audioDeviceNotFound, std::move(name), 0}; }
    static DeviceControlError routeFailed(QString name, int code) { return {Kind::routeFailed, std::move(name), code}; }
    static DeviceControlError unsupported() { return {Kind::unsupported, {}, 0}; }
    // The system service behind the device (Bluetooth) could not be asked at all.
    static DeviceControlError serviceUnavailable(QString name) { return {Kind::serviceUnavailable, std::move(name), 0}; }

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; } // empty for unsupported
    int code() const { return m_code; }      // 0 for the cases without one
    // The case name.
    const char* what() const noexcept override;

    friend bool operator==(const DeviceControlError& a, const DeviceControlError& b) {
        return a.m_kind == b.m_kind && a.m_name == b.m_name && a.m_code == b.m_code;
    }

private:
    DeviceControlError(Kind kind, QString name, int code)
        : m_kind(kind)
        , m_name(std::move(name))
        , m_code(code) {}

    Kind m_kind;
    QString m_name;
    int m_code;
};

size_t qHash(const DeviceControlError& error, size_t seed = 0) noexcept;

} // namespace tessarune
