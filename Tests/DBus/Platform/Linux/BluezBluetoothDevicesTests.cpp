/*
 * Runs BluezBluetoothDevices against a fake BlueZ on the session bus. The fixture publishes the
 * fake under org.bluez on a connection of its own while the client talks through the default one,
 * so calls cross a real bus daemon. The fake keeps the device list both sides share: its handler
 * logs each message, answers from that list and changes it on a successful Connect or Disconnect.
 * The tests compare the client's answers with that list and with the log.
 */
#include "Platform/Linux/BluezBluetoothDevices.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

using InterfaceMap = QMap<QString, QVariantMap>;

// Stands in for BlueZ: answers the object manager's GetManagedObjects at "/" with its objects in
// the order given (an adapter first), and Connect / Disconnect on the device paths.
class BluezDouble final : public QDBusVirtualObject {
public:
    struct Device {
        QString path;
        QVariantMap properties;
        QString failWith; // the error name Connect and Disconnect answer; empty: they succeed
    };

    std::vector<Device> devices;
    // Filled before a message is judged, so refused calls count too, and an empty log proves that
    // nothing at all arrived.
    std::vector<QString> received; // member and path of every message
    QVariantMap adapter{{QStringLiteral("Address"), QStringLiteral("00:1A:7D:DA:71:13")},
                        {QStringLiteral("Powered"), true}};

    QString introspect(const QString&) const override { return {}; }

    // Returning false leaves the message unhandled, and QtDBus then sends the error reply itself.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        received.push_back(message.member() + QLatin1Char(' ') + message.path());
        if (message.path() == QStringLiteral("/") && message.member() == QStringLiteral("GetManagedObjects")) {
            QDBusMessage reply = message.createReply();
            // A QDBusArgument inside a plain QVariant is sent as the map it holds, not as a D-Bus
            // variant, which gives the reply the signature a{oa{sa{sv}}}.
            reply << QVariant::fromValue(managedObjects());
            return connection.send(reply);
        }
        // Doubles as the new value of Connected below: true for Connect, false for Disconnect,
        // with other members turned away first.
        const bool connecting = message.member() == QStringLiteral("Connect");
        if (message.interface() != QStringLiteral("org.bluez.Device1") ||
            (!connecting && message.member() != QStringLiteral("Disconnect"))) {
            return false;
        }
        for (Device& device : devices) {
            if (device.path != message.path()) {
                continue;
            }
            // A failing device keeps its Connected value, as the handler returns before the
            // change.
            if (!device.failWith.isEmpty()) {
                return connection.send(message.createErrorReply(device.failWith, QStringLiteral("Operation failed")));
            }
            // Changed before the reply goes out, so a client that asks again after its call
            // returns is told the new state.
            device.properties[QStringLiteral("Connected")] = connecting;
            return connection.send(message.createReply());
        }
        return connection.send(message.createErrorReply(QDBusError::UnknownObject, message.path()));
    }

    // The space ends the member name and the match is at the start, so "Connect" counts neither
    // "Disconnect /..." nor a longer member beginning with Connect.
    int callsOf(const QString& member) const {
        return int(std::count_if(received.begin(), received.end(), [&](const QString& m) { return m.startsWith(member + QLatin1Char(' ')); }));
    }

private:
    // Written by hand entry by entry because a QMap would sort the paths and lose the order of the
    // list. Each key and value pair needs its own beginMapEntry and endMapEntry.
    QDBusArgument managedObjects() const {
        QDBusArgument objects;
        objects.beginMap(QMetaType::fromType<QDBusObjectPath>(), QMetaType::fromType<InterfaceMap>());
        objects.beginMapEntry();
        objects << QDBusObjectPath(QStringLiteral("/org/bluez/hci0"))
                << InterfaceMap{{QStringLiteral("org.bluez.Adapter1"), adapter}};
        objects.endMapEntry();
        for (const Device& device : devices) {
            objects.beginMapEntry();
            // The device interface comes with a second one that has no properties, so a client has
            // to pick org.bluez.Device1 by name.
            objects << QDBusObjectPath(device.path)
                    << InterfaceMap{{QStringLiteral("org.freedesktop.DBus.Introspectable"), {}},
                                    {QStringLiteral("org.bluez.Device1"), device.properties}};
            objects.endMapEntry();
        }
        objects.endMap();
        return objects;
    }
};

// An empty alias or name leaves its key out of the map entirely, so the client meets a missing
// property and not an empty string.
QVariantMap deviceProperties(const QString& address, const QString& alias, const QString& name, bool paired, bool connected) {
    QVariantMap properties{{QStringLiteral("Address"), address},
                           {QStringLiteral("AddressType"), QStringLiteral("public")},
                           {QStringLiteral("Paired"), paired},
                           {QStringLiteral("Connected"), connected},
                           {QStringLiteral("UUIDs"), QStringList{QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb")}}};
    if (!alias.isEmpty()) {
        properties[QStringLiteral("Alias")] = alias;
    }
    if (!name.isEmpty()) {
        properties[QStringLiteral("Name")] = name;
    }
    return properties;
}

const QString doubleConnection = QStringLiteral("bluez-double");
const QString speakerPath = QStringLiteral("/org/bluez/hci0/dev_F4_4E_FD_00_11_22");
const QString headsetPath = QStringLiteral("/org/bluez/hci0/dev_AC_80_0A_11_22_33");
const QString brokenPath = QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55");

class BluezBluetoothDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QtDBus can only marshal InterfaceMap once it is registered, so this precedes any
        // GetManagedObjects reply.
        qDBusRegisterMetaType<InterfaceMap>();
        // One device has both alias and name, one only a name, one is unpaired, and one is paired
        // but fails its calls.
        bluez.devices = {
            {speakerPath, deviceProperties(QStringLiteral("F4:4E:FD:00:11:22"), QStringLiteral("Desk Speaker"), QStringLiteral("SRS-XB13"), true, false), {}},
            {headsetPath, deviceProperties(QStringLiteral("AC:80:0A:11:22:33"), {}, QStringLiteral("WH-1000XM4"), true, true), {}},
            {QStringLiteral("/org/bluez/hci0/dev_66_55_44_33_22_11"),
             deviceProperties(QStringLiteral("66:55:44:33:22:11"), QStringLiteral("Neighbour's TV"), {}, false, false), {}},
            {brokenPath, deviceProperties(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Old Mouse"), {}, true, false),
             QStringLiteral("org.bluez.Error.Failed")},
        };
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, doubleConnection);
        ASSERT_TRUE(bus.isConnected()) << "run inside dbus-run-session";
        // SubPath routes every path below "/" to the fake as well; without it the calls on the
        // device paths would not reach handleMessage.
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &bluez, QDBusConnection::SubPath));
        // The name is taken last, so whoever finds org.bluez on the bus also finds its objects.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.bluez")));
    }

    // The fake is withdrawn while it still exists, and closing the named connection makes the next
    // test's connectToBus open a new one instead of getting this one back.
    void TearDown() override {
        bus.unregisterService(QStringLiteral("org.bluez"));
        bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(doubleConnection);
    }

    BluezDouble bluez;
    // A placeholder, since QDBusConnection has no default constructor; SetUp assigns the real
    // connection.
    QDBusConnection bus{QString()};
    BluezBluetoothDevices client{QDBusConnection::sessionBus(), 5s};
};

} // namespace

TEST_F(BluezBluetoothDevicesTest, ListsPairedDevicesInBluezOrder) {
    const std::vector<BluetoothDevice> expected{
        {QStringLiteral("F4:4E:FD:00:11:22"), QStringLiteral("Desk Speaker")},
        {QStringLiteral("AC:80:0A:11:22:33"), QStringLiteral("WH-1000XM4")}, // no alias: the device's name
        {QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Old Mouse")},
    };
    // Four devices go in and the unpaired one drops out. Sorting by address would put 00:11 first
    // and F4:4E last, so this also catches a lost order.
    EXPECT_EQ(awaitTask(client.pairedDevices()), expected);
}

TEST_F(BluezBluetoothDevicesTest, FindsADeviceByItsAddressInEitherForm) {
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("ac:80:0a:11:22:33"))), BluetoothConnection::connected);
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("AC-80-0A-11-22-33"))), BluetoothConnection::connected);
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("f4:4e:fd:00:11:22"))), BluetoothConnection::notConnected);
    // Unknown, unpaired, and the adapter's own address.
    for (const QString& address : {QStringLiteral("12:34:56:78:9A:BC"), QStringLiteral("66:55:44:33:22:11"),
                                   QStringLiteral("00:1A:7D:DA:71:13")}) {
        EXPECT_EQ(awaitTask(client.isConnected(address)), BluetoothConnection::notPaired) << address.toStdString();
    }
}

TEST_F(BluezBluetoothDevicesTest, ConnectAndDisconnectReachTheDeviceObject) {
    EXPECT_EQ(awaitTask(client.connect(QStringLiteral("f4-4e-fd-00-11-22"))), 0);
    EXPECT_EQ(bluez.received.back(), QStringLiteral("Connect ") + speakerPath);
    // The speaker started out disconnected, so a listing kept from before the call would give the
    // wrong answer here.
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("F4:4E:FD:00:11:22"))), BluetoothConnection::connected);

    EXPECT_EQ(awaitTask(client.disconnect(QStringLiteral("AC:80:0A:11:22:33"))), 0);
    EXPECT_EQ(bluez.received.back(), QStringLiteral("Disconnect ") + headsetPath);
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("AC:80:0A:11:22:33"))), BluetoothConnection::notConnected);
}

TEST_F(BluezBluetoothDevicesTest, FailuresBecomeNonZeroStatuses) {
    // BlueZ's own error.
    EXPECT_EQ(awaitTask(client.connect(QStringLiteral("00:11:22:33:44:55"))), int(QDBusError::Other));
    EXPECT_EQ(bluez.received.back(), QStringLiteral("Connect ") + brokenPath);
    // A well-formed address of no paired device: nothing is called.
    EXPECT_EQ(awaitTask(client.disconnect(QStringLiteral("66:55:44:33:22:11"))), int(QDBusError::UnknownObject));
    EXPECT_EQ(bluez.callsOf(QStringLiteral("Disconnect")), 0);

    // BlueZ not running.
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.bluez")));
    // The same address would connect while the name was owned; only the missing service makes the
    // difference.
    EXPECT_EQ(awaitTask(client.connect(QStringLiteral("F4:4E:FD:00:11:22"))), int(QDBusError::ServiceUnknown));
    EXPECT_EQ(awaitTask(client.isConnected(QStringLiteral("F4:4E:FD:00:11:22"))),
              BluetoothConnection::serviceUnavailable);
    // An empty list is also what no paired devices would give, so this call alone does not tell
    // the two apart.
    EXPECT_TRUE(awaitTask(client.pairedDevices()).empty());
}

TEST_F(BluezBluetoothDevicesTest, AnInvalidAddressMakesNoCall) {
    // Too few pairs, a digit that is not hexadecimal, a trailing space, missing or wrong
    // separators, and object paths, which must not pass as addresses even when they name a real
    // device.
    const QStringList addresses{
        QString(),
        QStringLiteral("F4:4E:FD:00:11"),
        QStringLiteral("F4:4E:FD:00:11:2G"),
        QStringLiteral("F4:4E:FD:00:11:22 "),
        QStringLiteral("F44EFD001122"),
        QStringLiteral("F4.4E.FD.00.11.22"),
        speakerPath,
        QStringLiteral("/org/bluez/hci0/dev_F4_4E_FD_00_11_22/../dev_AC_80_0A_11_22_33"),
    };
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(awaitTask(client.isConnected(address)), BluetoothConnection::notPaired);
        EXPECT_EQ(awaitTask(client.connect(address)), int(QDBusError::UnknownObject));
        EXPECT_EQ(awaitTask(client.disconnect(address)), int(QDBusError::UnknownObject));
    }
    // Stricter than counting Connect and Disconnect: even GetManagedObjects must not have been
    // sent.
    EXPECT_TRUE(bluez.received.empty());
}

// Made with the program, the client opens its bus only when it is first asked, and then once.
TEST_F(BluezBluetoothDevicesTest, OpensItsBusAtTheFirstQuestion) {
    int opened = 0;
    // Takes a function that returns the connection instead of a connection; the counter shows when
    // and how often it runs.
    BluezBluetoothDevices lazy(
        [&] {
            ++opened;
            return QDBusConnection::sessionBus();
        },
        5s);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(awaitTask(lazy.pairedDevices()).size(), 3u);
    EXPECT_EQ(awaitTask(lazy.isConnected(QStringLiteral("AC:80:0A:11:22:33"))), BluetoothConnection::connected);
    // Two questions were asked by now, so a count of 1 shows that the second reused the first
    // one's connection.
    EXPECT_EQ(opened, 1);
}
