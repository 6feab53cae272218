/*
 * Carries out one device operation at a time as a chain of coroutines over the Bluetooth, audio
 * and clock objects. The Bluetooth half works from the address and checks the current state before
 * it switches anything; the audio half lists the devices afresh and picks one by name. Connecting
 * and routing together joins the two, with a timed poll between them for the audio device to turn
 * up. Nonzero status codes and missing devices become exceptions that carry the action's name. A
 * separate listing merges both kinds of device for selection.
 */
#include "Core/Services/Implementations/DeviceControlService.hpp"

#include "Data/Models/DeviceControlError.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QSet>

namespace tessarune {

namespace {

bool isBlank(const QString& text) {
    return trimWhitespaceAndNewlines(text).isEmpty();
}

} // namespace

DeviceControlService::DeviceControlService(std::shared_ptr<BluetoothDevices> bluetooth,
                                           std::shared_ptr<AudioDevices> audio, std::shared_ptr<AppClock> clock)
    : m_bluetooth(std::move(bluetooth))
    , m_audio(std::move(audio))
    , m_clock(std::move(clock)) {}

// Goes over the candidates twice, so that an exact name late in the list wins over a mere prefix
// match early in it. With "Desk Speaker Mini" listed before "Desk Speaker", a request for "Desk
// Speaker" gets the second.
std::optional<AudioDevice> DeviceControlService::chooseAudioDevice(const std::vector<AudioDevice>& devices,
                                                                   const QString& name, AudioDirection direction) {
    // A blank request names no device; the prefix rule would otherwise pick the first one.
    if (isBlank(name)) {
        return std::nullopt;
    }
    // Both sides are brought to the same Unicode form, so that an "é" stored as one character
    // equals an "e" followed by a combining accent.
    const QString wanted = nfc(name);
    // The pointers lead into `devices`, which outlives this list; the caller gets a copy of the
    // chosen device.
    std::vector<std::pair<const AudioDevice*, QString>> candidates;
    for (const AudioDevice& device : devices) {
        // Empty names have to go here: every text starts with the empty text, so such a device
        // would match any request in the prefix pass.
        if (device.has(direction) && !device.name.isEmpty()) {
            candidates.emplace_back(&device, nfc(device.name));
        }
    }
    for (const auto& [device, deviceName] : candidates) {
        if (deviceName == wanted) {
            return *device;
        }
    }
    for (const auto& [device, deviceName] : candidates) {
        if (deviceName.startsWith(wanted) || wanted.startsWith(deviceName)) {
            return *device;
        }
    }
    return std::nullopt;
}

QCoro::Task<> DeviceControlService::perform(DeviceControlSpec spec) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    switch (spec.op) {
    case DeviceOp::connect: {
        auto connecting = setConnected(spec, true);
        co_await connecting;
        break;
    }
    case DeviceOp::disconnect: {
        auto disconnecting = setConnected(spec, false);
        co_await disconnecting;
        break;
    }
    // The question yields false for an unpaired device or a missing service too. The switch then
    // tries to connect, and setConnected, which asks for the state again, throws the fitting
    // error.
    case DeviceOp::toggle: {
        auto asking = isConnected(spec);
        const bool connected = co_await asking;
        auto switching = setConnected(spec, !connected);
        co_await switching;
        break;
    }
    case DeviceOp::connectAndRouteOutput: {
        auto connecting = setConnected(spec, true);
        co_await connecting;
        if (isBlank(spec.name)) {
            break; // no audio device can match, so there is nothing to wait for
        }
        // The audio device may show up only some time after the connection is made, hence the wait
        // instead of a single look.
        auto waiting = waitForAudioDevice(spec.name, AudioDirection::output, waitSeconds);
        const std::optional<AudioDevice> device = co_await waiting;
        // When no device has appeared by the deadline, the operation ends without an error and the
        // connection stays; routeByName throws in the same case.
        if (device) {
            auto routing = route(*device, AudioDirection::output, spec.name);
            co_await routing;
        }
        break;
    }
    case DeviceOp::routeOutput: {
        auto routing = routeByName(spec.name, AudioDirection::output);
        co_await routing;
        break;
    }
    case DeviceOp::routeInput: {
        auto routing = routeByName(spec.name, AudioDirection::input);
        co_await routing;
        break;
    }
    }
}

QCoro::Task<bool> DeviceControlService::isConnected(DeviceControlSpec spec) {
    if (!spec.btAddress) {
        co_return false;
    }
    auto asking = m_bluetooth->isConnected(*spec.btAddress);
    const BluetoothConnection state = co_await asking;
    co_return state == BluetoothConnection::connected;
}

// Reads the state first, so that a missing service or an unpaired device is reported as such, for
// disconnecting as well, before any switch is tried.
QCoro::Task<> DeviceControlService::setConnected(DeviceControlSpec spec, bool connect) {
    if (!spec.btAddress) {
        throw DeviceControlError::deviceNotFound(spec.name);
    }
    auto asking = m_bluetooth->isConnected(*spec.btAddress);
    const BluetoothConnection state = co_await asking;
    switch (state) {
    case BluetoothConnection::serviceUnavailable:
        throw DeviceControlError::serviceUnavailable(spec.name);
    case BluetoothConnection::notPaired:
        throw DeviceControlError::deviceNotFound(spec.name);
    case BluetoothConnection::connected:
    case BluetoothConnection::notConnected:
        break;
    }
    // Compares the present state with the wanted one. Connected with `connect` true gives true ==
    // true and returns; connected with `connect` false gives true == false and goes on to
    // disconnect.
    if ((state == BluetoothConnection::connected) == connect) {
        co_return;
    }
    auto switching = connect ? m_bluetooth->connect(*spec.btAddress) : m_bluetooth->disconnect(*spec.btAddress);
    const int status = co_await switching;
    if (status != 0) {
        throw DeviceControlError::connectionFailed(spec.name, status);
    }
}

// Asks for the device list anew on each call, which is what lets the polling loop notice a device
// that has just come up.
QCoro::Task<std::optional<AudioDevice>> DeviceControlService::findAudioDevice(QString name, AudioDirection direction) {
    auto listing = m_audio->devices();
    const std::vector<AudioDevice> devices = co_await listing;
    co_return chooseAudioDevice(devices, name, direction);
}

// Looks at once, then after each pause. With 8 seconds and pauses of 0.6, and look-ups that take
// no time, the loop looks at 0, 0.6 and so on up to 7.8 seconds, and the last look comes at about
// 8.4.
QCoro::Task<std::optional<AudioDevice>> DeviceControlService::waitForAudioDevice(QString name, AudioDirection direction,
                                                                                 double seconds) {
    const auto deadline = m_clock->monotonicNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       std::chrono::duration<double>(seconds));
    while (m_clock->monotonicNow() < deadline) {
        auto looking = findAudioDevice(name, direction);
        std::optional<AudioDevice> found = co_await looking;
        if (found) {
            co_return found;
        }
        try {
            auto pausing = m_clock->sleep(pollSeconds);
            co_await pausing;
        } catch (const CancellationError&) {
            // The pause is not cancellable here; the loop goes on to its deadline.
        }
    }
    // Catches a device that appeared during the final pause. It also means that a wait of zero
    // seconds still looks once.
    auto lastLook = findAudioDevice(name, direction);
    co_return co_await lastLook;
}

// The device is addressed by its id for the given direction; `name` serves only the error, which
// thus shows the name from the action and not the matched device's.
QCoro::Task<> DeviceControlService::route(AudioDevice device, AudioDirection direction, QString name) {
    auto setting = m_audio->makeDefault(device.id(direction), direction);
    const int status = co_await setting;
    if (status != 0) {
        throw DeviceControlError::routeFailed(name, status);
    }
}

QCoro::Task<> DeviceControlService::routeByName(QString name, AudioDirection direction) {
    auto looking = findAudioDevice(name, direction);
    const std::optional<AudioDevice> device = co_await looking;
    if (!device) {
        throw DeviceControlError::audioDeviceNotFound(name);
    }
    auto routing = route(*device, direction, name);
    co_await routing;
}

QCoro::Task<std::vector<SelectableDevice>> DeviceControlService::selectableDevices() {
    auto listingPaired = m_bluetooth->pairedDevices();
    const std::vector<BluetoothDevice> paired = co_await listingPaired;
    auto listingAudio = m_audio->devices();
    const std::vector<AudioDevice> audio = co_await listingAudio;

    std::vector<SelectableDevice> result;
    QSet<QString> seenNames;
    for (const BluetoothDevice& device : paired) {
        // An entry without an address could not be connected later, and one without a name could
        // not be shown or matched.
        if (device.address.isEmpty() || device.name.isEmpty()) {
            continue;
        }
        result.push_back({device.name, device.address, true, true});
        // Paired devices are not checked against each other: two of the same name both stay in the
        // list, told apart by their addresses.
        seenNames.insert(nfc(device.name));
    }
    for (const AudioDevice& device : audio) {
        if (device.name.isEmpty() || (!device.hasOutput() && !device.hasInput())) {
            continue;
        }
        const QString key = nfc(device.name);
        // A headset that is both paired and present as an audio device is listed once, as the
        // paired entry that carries the address. Among audio devices of equal name the first one
        // stays.
        if (seenNames.contains(key)) {
            continue;
        }
        seenNames.insert(key);
        result.push_back({device.name, std::nullopt, device.hasOutput(), device.hasInput()});
    }
    co_return result;
}

} // namespace tessarune
