#pragma once

#include "Platform/BluetoothDevices.hpp"

#include <QDBusConnection>
#include <QDBusObjectPath>

#include <chrono>
#include <functional>
#include <optional>

class QDBusMessage;

namespace tessarune {

// Paired devices of BlueZ (`org.bluez` on the given bus, the system bus by default): the
// `org.bluez.Device1` objects of its object manager, found by their Address property.
// Failure statuses are QDBusError type numbers of the failed call (1, "Other", for the errors of
// BlueZ's own org.bluez.Error family); a device that is not there is QDBusError::UnknownObject.
// Only object paths that BlueZ returned are ever called.
class BluezBluetoothDevices final : public BluetoothDevices {
public:
    static constexpr std::chrono::milliseconds lookupTimeLimit{5000};
    static constexpr std::chrono::milliseconds defaultConnectionTimeLimit{25000};

    explicit BluezBluetoothDevices(QDBusConnection connection,
                                   std::chrono::milliseconds connectionTimeLimit = defaultConnectionTimeLimit);
    // Opens its bus (the system bus unless told otherwise) at the first question, not when it is made:
    // most sessions never ask, and the program's start does not wait for the bus.
    explicit BluezBluetoothDevices(std::function<QDBusConnection()> openBus = &QDBusConnection::systemBus,
                                   std::chrono::milliseconds connectionTimeLimit = defaultConnectionTimeLimit);

    QCoro::Task<std::vector<BluetoothDevice>> pairedDevices() override;
    // serviceUnavailable when BlueZ's objects cannot be listed (not running, no answer, unexpected form).
    QCoro::Task<BluetoothConnection> isConnected(QString address) override;
    QCoro::Task<int> connect(QString address) override;
    QCoro::Task<int> disconnect(QString address) override;

    // The status of a failed call's error reply: its QDBusError type number, never 0.
    static int statusOf(const QDBusMessage& errorReply);

private:
    struct PairedDevice {
        QDBusObjectPath path;
        QString address;
        QString name;
        bool connected = false;
    };
    struct Listing {
        std::vector<PairedDevice> devices;
        int status = 0; // of the look-up itself
    };

    QCoro::Task<Listing> listPaired();
    QCoro::Task<int> callDevice(QString address, QString method);

    QDBusConnection& bus();

    std::function<QDBusConnection()> m_openBus;
    std::optional<QDBusConnection> m_connection;
    std::chrono::milliseconds m_connectionTimeLimit;
};

} // namespace tessarune
