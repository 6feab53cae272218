/*
 * Checks how DeviceControlService connects, disconnects and toggles Bluetooth devices, routes
 * audio, and lists what can be selected. Each service test builds a Rig, which wires the service
 * to fake Bluetooth, fake audio and a test clock, scripts the device lists and status codes, and
 * runs one operation through failureOf. It then reads the fakes' counters and recorded calls to
 * see which steps were taken and which were skipped. Waiting is measured on the test clock, so the
 * polling tests can state exact times. The remaining tests cover equality, hashing and text of
 * DeviceControlError.
 */
#include "Data/Models/DeviceControlError.hpp"
#include "Core/Services/Implementations/DeviceControlService.hpp"
#include "Platform/Fake/FakeAudioDevices.hpp"
#include "Platform/Fake/FakeBluetoothDevices.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/TestAppClock.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace tessarune {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// DeviceControlError. A failed comparison then prints something like routeFailed("Headset", -1)
// instead of raw bytes.
void PrintTo(const DeviceControlError& error, std::ostream* out) {
    *out << error.what() << "(\"" << error.name().toStdString() << "\", " << error.code() << ")";
}
} // namespace tessarune

namespace {

// The headset is the device the operations target; the keyboard is a bystander that must stay
// untouched.
const QString headsetAddress = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString keyboardAddress = QStringLiteral("AA:BB:CC:DD:EE:02");

// An id left empty means the device has no such direction, which is how these helpers make
// output-only and input-only devices.
AudioDevice output(const QString& name, const QString& id) { return {name, id, {}}; }
AudioDevice input(const QString& name, const QString& id) { return {name, {}, id}; }
AudioDevice both(const QString& name, const QString& outputId, const QString& inputId) {
    return {name, outputId, inputId};
}

// A fresh service with its own fakes. Tests build one per case, so counters and recorded calls
// start from zero and no connection state leaks between cases.
struct Rig {
    std::shared_ptr<FakeBluetoothDevices> bluetoothOwner = std::make_shared<FakeBluetoothDevices>();
    std::shared_ptr<FakeAudioDevices> audioOwner = std::make_shared<FakeAudioDevices>();
    // elapsedMs measures from this same start instant, so the two must be changed together.
    std::shared_ptr<TestAppClock> clockOwner =
        std::make_shared<TestAppClock>(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    // The references give short access to objects the shared pointers own. They must be declared
    // after those pointers, which they dereference during initialisation.
    FakeBluetoothDevices& bluetooth = *bluetoothOwner;
    FakeAudioDevices& audio = *audioOwner;
    TestAppClock& clock = *clockOwner;
    DeviceControlService service{bluetoothOwner, audioOwner, clockOwner};

    // The error the operation throws; absent when it succeeds.
    std::optional<DeviceControlError> failureOf(const DeviceControlSpec& spec) {
        // Other exception types are not caught here, so they fail the test instead of passing for
        // a device error.
        try {
            awaitTask(service.perform(spec));
        } catch (const DeviceControlError& error) {
            return error;
        }
        return std::nullopt;
    }
    qint64 elapsedMs() const { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).msecsTo(clock.now()); }
};

// The default name matches the one in the expected errors. An absent address (nullopt) and an
// empty one (QString()) are distinct inputs, and the cases below use both.
DeviceControlSpec spec(DeviceOp op, std::optional<QString> address, QString name = QStringLiteral("Headset")) {
    return DeviceControlSpec{std::move(name), std::move(address), op};
}

} // namespace

TEST(DeviceControlService, BluetoothOperationsFollowTheDeviceState) {
    // One row gives the headset's state and the status the fake reports, then the expected error,
    // the number of connect and disconnect calls, and the state afterwards.
    struct Case {
        const char* what;
        DeviceControlSpec spec;
        bool connectedBefore;
        int status;
        std::optional<DeviceControlError> error;
        int connects;
        int disconnects;
        bool connectedAfter;
    };
    const auto notFound = DeviceControlError::deviceNotFound(QStringLiteral("Headset"));
    // Three rules show in the rows. A request for the state the device already has succeeds
    // without a call. An absent, empty, malformed or unknown address gives deviceNotFound, also
    // without a call. A non-zero status, negative ones included, is passed on unchanged and leaves
    // the connection as it was. Toggle picks its direction from the current state: connected gives
    // one disconnect, unconnected gives one connect.
    const std::vector<Case> cases{
        {"connect", spec(DeviceOp::connect, headsetAddress), false, 0, std::nullopt, 1, 0, true},
        {"connect, address in lower case with dashes", spec(DeviceOp::connect, QStringLiteral("aa-bb-cc-dd-ee-01")), false, 0,
         std::nullopt, 1, 0, true},
        {"connect when connected", spec(DeviceOp::connect, headsetAddress), true, 0, std::nullopt, 0, 0, true},
        {"connect without an address", spec(DeviceOp::connect, std::nullopt), false, 0, notFound, 0, 0, false},
        {"connect to an unknown address", spec(DeviceOp::connect, QStringLiteral("00:11:22:33:44:55")), false, 0, notFound, 0,
         0, false},
        {"connect to a malformed address", spec(DeviceOp::connect, QStringLiteral("AA:BB:CC:DD:EE:1")), false, 0, notFound, 0, 0,
         false},
        {"connect to an empty address", spec(DeviceOp::connect, QString()), false, 0, notFound, 0, 0, false},
        {"connect fails with a negative status", spec(DeviceOp::connect, headsetAddress), false, -536870212,
         DeviceControlError::connectionFailed(QStringLiteral("Headset"), -536870212), 1, 0, false},
        {"disconnect", spec(DeviceOp::disconnect, headsetAddress), true, 0, std::nullopt, 0, 1, false},
        {"disconnect when not connected", spec(DeviceOp::disconnect, headsetAddress), false, 0, std::nullopt, 0, 0, false},
        {"disconnect without an address", spec(DeviceOp::disconnect, std::nullopt), true, 0, notFound, 0, 0, true},
        {"disconnect fails", spec(DeviceOp::disconnect, headsetAddress), true, 4,
         DeviceControlError::connectionFailed(QStringLiteral("Headset"), 4), 0, 1, true},
        {"toggle a connected device", spec(DeviceOp::toggle, headsetAddress), true, 0, std::nullopt, 0, 1, false},
        {"toggle an unconnected device", spec(DeviceOp::toggle, headsetAddress), false, 0, std::nullopt, 1, 0, true},
        {"toggle an unknown address takes the connect path", spec(DeviceOp::toggle, QStringLiteral("00:11:22:33:44:55")),
         false, 0, notFound, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), c.connectedBefore},
                                 {keyboardAddress, QStringLiteral("Keyboard"), false}};
        rig.bluetooth.status = c.status;
        // Both sides are optionals, so a row with nullopt also demands that nothing was thrown.
        EXPECT_EQ(rig.failureOf(c.spec), c.error);
        EXPECT_EQ(int(rig.bluetooth.connectCalls.size()), c.connects);
        EXPECT_EQ(int(rig.bluetooth.disconnectCalls.size()), c.disconnects);
        // Index 0 is the headset and index 1 the keyboard, in the order set above.
        EXPECT_EQ(rig.bluetooth.devices[0].connected, c.connectedAfter);
        EXPECT_FALSE(rig.bluetooth.devices[1].connected);
        // Plain Bluetooth operations must not touch audio at all, not even to list devices.
        EXPECT_EQ(rig.audio.listingCount, 0);
    }
}

TEST(DeviceControlService, AMissingAddressAsksNoDevice) {
    Rig rig;
    rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
    // The unusual name shows that the error carries the name from the request, since no paired
    // device is called that.
    EXPECT_EQ(rig.failureOf(spec(DeviceOp::connect, std::nullopt, QStringLiteral("My Phones"))),
              DeviceControlError::deviceNotFound(QStringLiteral("My Phones")));
    EXPECT_EQ(rig.bluetooth.lookupCount, 0);
}

TEST(DeviceControlService, RoutingChoosesExactNamesBeforePrefixesInTheNeededDirection) {
    // The order matters. "Desk Speaker Pro" stands before "Desk Speaker", so a search that took
    // the first prefix match would get the exact name wrong. The nameless device comes first
    // because an empty name is a prefix of every name and would otherwise win each prefix search
    // for an output.
    const std::vector<AudioDevice> devices{
        output(QString(), QStringLiteral("sink.nameless")),
        output(QStringLiteral("Desk Speaker Pro"), QStringLiteral("sink.pro")),
        output(QStringLiteral("Desk Speaker"), QStringLiteral("sink.desk")),
        input(QStringLiteral("Studio Mic"), QStringLiteral("source.studio")),
        both(QStringLiteral("Headset"), QStringLiteral("sink.headset"), QStringLiteral("source.headset")),
        output(QStringLiteral("Caf\u00e9 Speaker"), QStringLiteral("sink.cafe")),
    };
    struct Case {
        DeviceOp op;
        QString name;
        std::optional<QString> chosen; // absent: audioDeviceNotFound
    };
    // Prefixes count both ways, and the first match in list order wins: "Desk" is a prefix of
    // "Desk Speaker Pro", and "Desk Speaker Pro" is a prefix of "Desk Speaker Pro Max", so both
    // give sink.pro. Case matters, so "desk speaker" finds nothing. "Cafe" plus a combining accent
    // matches the single-character "é", so names are compared in a normalised form. A device
    // without the needed direction is passed over even when its name is exact.
    const std::vector<Case> cases{
        {DeviceOp::routeOutput, QStringLiteral("Desk Speaker"), QStringLiteral("sink.desk")},
        {DeviceOp::routeOutput, QStringLiteral("Desk Speaker Pro Max"), QStringLiteral("sink.pro")},
        {DeviceOp::routeOutput, QStringLiteral("Desk"), QStringLiteral("sink.pro")},
        {DeviceOp::routeOutput, QStringLiteral("desk speaker"), std::nullopt},
        {DeviceOp::routeOutput, QStringLiteral("Headset"), QStringLiteral("sink.headset")},
        {DeviceOp::routeInput, QStringLiteral("Headset"), QStringLiteral("source.headset")},
        {DeviceOp::routeInput, QStringLiteral("Head"), QStringLiteral("source.headset")},
        {DeviceOp::routeOutput, QStringLiteral("Studio Mic"), std::nullopt},
        {DeviceOp::routeOutput, QStringLiteral("Studio"), std::nullopt},
        {DeviceOp::routeInput, QStringLiteral("Desk Speaker"), std::nullopt},
        {DeviceOp::routeInput, QStringLiteral("Desk"), std::nullopt},
        {DeviceOp::routeOutput, QStringLiteral("Cafe\u0301 Speaker"), QStringLiteral("sink.cafe")},
        // A blank name names no device (the prefix rule alone would pick the first one).
        {DeviceOp::routeOutput, QString(), std::nullopt},
        {DeviceOp::routeOutput, QStringLiteral("  \t"), std::nullopt},
        {DeviceOp::routeInput, QStringLiteral("\n"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + (c.op == DeviceOp::routeInput ? " (input)" : " (output)"));
        Rig rig;
        rig.audio.listings = {devices};
        // The routing operations ignore the address.
        const auto error = rig.failureOf(spec(c.op, QStringLiteral("not an address"), c.name));
        // The direction is checked along with the id, because a default set with the right id but
        // the wrong direction would still be wrong.
        const AudioDirection direction = c.op == DeviceOp::routeInput ? AudioDirection::input : AudioDirection::output;
        if (c.chosen) {
            EXPECT_EQ(error, std::nullopt);
            // Comparing the whole vector also proves that the default was set exactly once.
            EXPECT_EQ(rig.audio.defaultsSet, (std::vector<std::pair<QString, AudioDirection>>{{*c.chosen, direction}}));
        } else {
            // The error repeats the requested name as given, blanks included.
            EXPECT_EQ(error, DeviceControlError::audioDeviceNotFound(c.name));
            EXPECT_TRUE(rig.audio.defaultsSet.empty());
        }
        EXPECT_EQ(rig.bluetooth.lookupCount, 0);
    }
}

TEST(DeviceControlService, AFailedRouteCarriesItsStatus) {
    // Both signs are tried, so a check for only positive or only negative statuses would be
    // caught.
    for (const int status : {1, -1}) {
        Rig rig;
        rig.audio.listings = {{output(QStringLiteral("Desk Speaker"), QStringLiteral("sink.desk"))}};
        rig.audio.status = status;
        // The prefix "Desk" finds "Desk Speaker", yet the error names what was asked for, not the
        // device that was found.
        EXPECT_EQ(rig.failureOf(spec(DeviceOp::routeOutput, std::nullopt, QStringLiteral("Desk"))),
                  DeviceControlError::routeFailed(QStringLiteral("Desk"), status));
    }
}

TEST(DeviceControlService, ConnectAndRouteOutputRoutesTheDeviceOnceItShowsUp) {
    Rig rig;
    rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
    // Each inner list answers one look, in order. The second already has the headset, but as an
    // input only, so the service must keep waiting until an output appears.
    rig.audio.listings = {{}, {input(QStringLiteral("Headset"), QStringLiteral("source.headset"))},
                          {both(QStringLiteral("Headset"), QStringLiteral("sink.headset"), QStringLiteral("source.headset"))}};
    EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress)), std::nullopt);
    EXPECT_TRUE(rig.bluetooth.devices[0].connected);
    EXPECT_EQ(rig.audio.defaultsSet,
              (std::vector<std::pair<QString, AudioDirection>>{{QStringLiteral("sink.headset"), AudioDirection::output}}));
    // Found at the third look, two pauses of 0.6 s later.
    EXPECT_EQ(rig.audio.listingCount, 3);
    EXPECT_EQ(rig.elapsedMs(), 1200);
}

TEST(DeviceControlService, ConnectAndRouteOutputEndsQuietlyWhenTheDeviceNeverShowsUp) {
    Rig rig;
    rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
    // The only output has an unrelated name, so no look can match and the wait runs to its end.
    // This counts as success, because the connection itself worked.
    rig.audio.listings = {{output(QStringLiteral("Desk Speaker"), QStringLiteral("sink.desk"))}};
    EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress)), std::nullopt);
    EXPECT_TRUE(rig.bluetooth.devices[0].connected);
    EXPECT_TRUE(rig.audio.defaultsSet.empty());
    // Looks every 0.6 s while before the 8 s deadline (0.0 ... 7.8 s), then once more at 8.4 s.
    EXPECT_EQ(rig.audio.listingCount, 15);
    // Fourteen pauses of 600 ms make 8400. The total passes 8000 because at 7.8 s the deadline has
    // not yet been reached, so one more full pause and look follow.
    EXPECT_EQ(rig.elapsedMs(), 8400);
}

TEST(DeviceControlService, ConnectAndRouteOutputStopsAtTheFirstFailure) {
    {
        SCOPED_TRACE("connection fails: no routing");
        Rig rig;
        rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
        rig.bluetooth.status = 3;
        // A matching output is ready, so the missing route can only come from the failed
        // connection.
        rig.audio.listings = {{output(QStringLiteral("Headset"), QStringLiteral("sink.headset"))}};
        EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress)),
                  DeviceControlError::connectionFailed(QStringLiteral("Headset"), 3));
        EXPECT_EQ(rig.audio.listingCount, 0);
    }
    {
        SCOPED_TRACE("unknown device: no routing");
        // No Bluetooth device is scripted, so the address lookup finds nothing although audio
        // already offers a device of that name.
        Rig rig;
        rig.audio.listings = {{output(QStringLiteral("Headset"), QStringLiteral("sink.headset"))}};
        EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress)),
                  DeviceControlError::deviceNotFound(QStringLiteral("Headset")));
        EXPECT_EQ(rig.audio.listingCount, 0);
    }
    {
        SCOPED_TRACE("routing fails: the device stays connected");
        Rig rig;
        rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
        rig.audio.listings = {{output(QStringLiteral("Headset"), QStringLiteral("sink.headset"))}};
        rig.audio.status = -1;
        // A device that never appears is passed over quietly, but one that is found and cannot be
        // routed raises an error. The connection made before it is not undone.
        EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress)),
                  DeviceControlError::routeFailed(QStringLiteral("Headset"), -1));
        EXPECT_TRUE(rig.bluetooth.devices[0].connected);
    }
    {
        SCOPED_TRACE("blank name: connected, nothing routed, no waiting");
        Rig rig;
        rig.bluetooth.devices = {{headsetAddress, QStringLiteral(" "), false}};
        // An output is present, so a blank name wrongly treated as a prefix would route to it.
        rig.audio.listings = {{output(QStringLiteral("Headset"), QStringLiteral("sink.headset"))}};
        EXPECT_EQ(rig.failureOf(spec(DeviceOp::connectAndRouteOutput, headsetAddress, QStringLiteral(" "))), std::nullopt);
        EXPECT_TRUE(rig.bluetooth.devices[0].connected);
        EXPECT_TRUE(rig.audio.defaultsSet.empty());
        // A blank name can never match, so the service must not spend the polling time on it.
        EXPECT_EQ(rig.elapsedMs(), 0);
    }
}

TEST(DeviceControlService, SelectableDevicesListPairedDevicesThenUnseenAudioDevices) {
    Rig rig;
    // The paired device without a name must be left out, since a user could not tell what it is.
    rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), true},
                             {QStringLiteral("AA:BB:CC:DD:EE:03"), QString(), false},
                             {keyboardAddress, QStringLiteral("Keyboard"), false}};
    // Names decide what is new. The audio "Headset" is dropped because the paired one is already
    // listed, and the second "Built-in Output" is dropped, not merged, so the first keeps its
    // output-only flags. The nameless device is skipped too.
    rig.audio.listings = {{
        output(QStringLiteral("Built-in Output"), QStringLiteral("sink.builtin")),
        both(QStringLiteral("Headset"), QStringLiteral("sink.headset"), QStringLiteral("source.headset")),
        input(QStringLiteral("Built-in Output"), QStringLiteral("source.other")),
        output(QString(), QStringLiteral("sink.nameless")),
        input(QStringLiteral("Studio Mic"), QStringLiteral("source.studio")),
    }};
    // Paired devices come first, with their address and both directions set, even the keyboard,
    // which has no audio entry. Audio-only devices follow without an address, their flags showing
    // the directions they really have.
    const std::vector<SelectableDevice> expected{
        {QStringLiteral("Headset"), headsetAddress, true, true},
        {QStringLiteral("Keyboard"), keyboardAddress, true, true},
        {QStringLiteral("Built-in Output"), std::nullopt, true, false},
        {QStringLiteral("Studio Mic"), std::nullopt, false, true},
    };
    EXPECT_EQ(awaitTask(rig.service.selectableDevices()), expected);
}

TEST(DeviceControlService, SelectableDevicesMayBeEmpty) {
    Rig rig;
    // With nothing scripted in either fake, the result is an empty list and not an error.
    EXPECT_TRUE(awaitTask(rig.service.selectableDevices()).empty());
}

TEST(DeviceControlError, ComparesByCaseAndPayload) {
    const QString name = QStringLiteral("Headset");
    EXPECT_EQ(DeviceControlError::connectionFailed(name, -5), DeviceControlError::connectionFailed(name, -5));
    EXPECT_NE(DeviceControlError::connectionFailed(name, -5), DeviceControlError::connectionFailed(name, 5));
    // Name and code are equal here, so the case alone must make them differ.
    EXPECT_NE(DeviceControlError::connectionFailed(name, 5), DeviceControlError::routeFailed(name, 5));
    EXPECT_NE(DeviceControlError::deviceNotFound(name), DeviceControlError::audioDeviceNotFound(name));
    EXPECT_NE(DeviceControlError::deviceNotFound(name), DeviceControlError::deviceNotFound(QStringLiteral("Other")));
    // Equal errors must hash alike, or lookups in Qt hash containers would miss them.
    EXPECT_EQ(qHash(DeviceControlError::unsupported()), qHash(DeviceControlError::unsupported()));
    // The text is the bare case name, which PrintTo relies on for its output.
    EXPECT_STREQ(DeviceControlError::routeFailed(name, 1).what(), "routeFailed");
}

TEST(DeviceControlService, BluetoothNotRunningIsReportedAsSuchNotAsAMissingDevice) {
    // These are the operations that need Bluetooth; pure audio routing is not among them.
    for (const DeviceOp op : {DeviceOp::connect, DeviceOp::disconnect, DeviceOp::toggle, DeviceOp::connectAndRouteOutput}) {
        Rig rig;
        // The headset is known but unconnected, so without the availability check a disconnect
        // would end as a silent success, as it does when there is nothing to disconnect.
        rig.bluetooth.devices = {{headsetAddress, QStringLiteral("Headset"), false}};
        rig.bluetooth.serviceAvailable = false;
        EXPECT_EQ(rig.failureOf(spec(op, headsetAddress)), DeviceControlError::serviceUnavailable(QStringLiteral("Headset")))
            << int(op);
        EXPECT_TRUE(rig.bluetooth.connectCalls.empty());
        EXPECT_TRUE(rig.bluetooth.disconnectCalls.empty());
    }
}
