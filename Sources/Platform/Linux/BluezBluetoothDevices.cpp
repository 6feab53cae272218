#include "Platform/Linux/BluezBluetoothDevices.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

namespace tessarune {

namespace {

const QString service = QStringLiteral("org.bluez");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");

QString textProperty(const QVariantMap& properties, const QString& key) {
    const QVariant value = properties.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool boolProperty(const QVariantMap& properties, const QString& key) {
    const QVariant value = properties.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

BluezBluetoothDevices::BluezBluetoothDevices(QDBusConnection connection, std::chrono::milliseconds connectionTimeLimit)
    : m_connection(std::move(connection))
    , m_connectionTimeLimit(connectionTimeLimit) {}

BluezBluetoothDevices::BluezBluetoothDevices(std::function<QDBusConnection()> openBus,
                                             std::chrono::milliseconds connectionTimeLimit)
    : m_openBus(std::move(openBus))
    , m_connectionTimeLimit(connectionTimeLimit) {}

QDBusConnection& BluezBluetoothDevices::bus() {
    if (!m_connection) {
        m_connection.emplace(m_openBus ? m_openBus() : QDBusConnection(QString()));
    }
    return *m_connection;
}

int BluezBluetoothDevices::statusOf(const QDBusMessage& errorReply) {
    const int type = int(QDBusError(errorReply).type());
    return type == int(QDBusError::NoError) ? int(QDBusError::Other) : type;
}

QCoro::Task<BluezBluetoothDevices::Listing> BluezBluetoothDevices::listPaired() {
    const QDBusMessage request = QDBusMessage::createMethodCall(
        service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    QDBusPendingCall pending = bus().asyncCall(request, int(lookupTimeLimit.count()));
    const QDBusMessage reply = co_await pending;

    Listing listing;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        listing.status = statusOf(reply);
        AppLog::app().warning(QStringLiteral("The Bluetooth devices cannot be read: %1 %2").arg(reply.errorName(), reply.errorMessage()));
        co_return listing;
    }
    if (reply.signature() != QStringLiteral("a{oa{sa{sv}}}") || reply.arguments().size() != 1) {
        listing.status = int(QDBusError::InvalidSignature);
        AppLog::app().warning(QStringLiteral("BlueZ listed its objects in an unexpected form (%1)").arg(reply.signature()));
        co_return listing;
    }

    // Read by hand: a map type would sort the objects by path, not keep BlueZ's order.
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            const QString address = textProperty(properties, QStringLiteral("Address"));
            if (interface != deviceInterface || address.isEmpty() || !boolProperty(properties, QStringLiteral("Paired"))) {
                continue;
            }
            QString name = textProperty(properties, QStringLiteral("Alias"));
            if (name.isEmpty()) {
                name = textProperty(properties, QStringLiteral("Name"));
            }
            listing.devices.push_back({path, address, name, boolProperty(properties, QStringLiteral("Connected"))});
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    co_return listing;
}

QCoro::Task<std::vector<BluetoothDevice>> BluezBluetoothDevices::pairedDevices() {
    auto listing = listPaired();
    const Listing found = co_await listing;
    std::vector<BluetoothDevice> devices;
    for (const PairedDevice& device : found.devices) {
        devices.push_back({device.address, device.name});
    }
    co_return devices;
}

QCoro::Task<BluetoothConnection> BluezBluetoothDevices::isConnected(QString address) {
    const auto wanted = canonicalAddress(address);
    if (!wanted) {
        co_return BluetoothConnection::notPaired;
    }
    auto listing = listPaired();
    const Listing found = co_await listing;
    if (found.status != 0) {
        co_return BluetoothConnection::serviceUnavailable;
    }
    for (const PairedDevice& device : found.devices) {
        if (canonicalAddress(device.address) == wanted) {
            co_return device.connected ? BluetoothConnection::connected : BluetoothConnection::notConnected;
        }
    }
    co_return BluetoothConnection::notPaired;
}

QCoro::Task<int> BluezBluetoothDevices::callDevice(QString address, QString method) {
    const auto wanted = canonicalAddress(address);
    if (!wanted) {
        co_return int(QDBusError::UnknownObject);
    }
    auto listing = listPaired();
    const Listing found = co_await listing;
    if (found.status != 0) {
        co_return found.status;
    }
    const auto device = std::find_if(found.devices.begin(), found.devices.end(),
                                     [&](const PairedDevice& candidate) { return canonicalAddress(candidate.address) == wanted; });
    if (device == found.devices.end()) {
        co_return int(QDBusError::UnknownObject);
    }
    const QDBusMessage request = QDBusMessage::createMethodCall(service, device->path.path(), deviceInterface, method);
    QDBusPendingCall pending = bus().asyncCall(request, int(m_connectionTimeLimit.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        co_return 0;
    }
    AppLog::app().warning(QStringLiteral("Bluetooth %1 of %2 failed: %3 %4").arg(method, device->address, reply.errorName(), reply.errorMessage()));
    co_return statusOf(reply);
}

QCoro::Task<int> BluezBluetoothDevices::connect(QString address) {
    auto calling = callDevice(std::move(address), QStringLiteral("Connect"));
    co_return co_await calling;
}

QCoro::Task<int> BluezBluetoothDevices::disconnect(QString address) {
    auto calling = callDevice(std::move(address), QStringLiteral("Disconnect"));
    co_return co_await calling;
}

} // namespace tessarune
