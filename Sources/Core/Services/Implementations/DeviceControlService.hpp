#pragma once

#include "Core/Services/Boundaries/DeviceControlServiceProtocol.hpp"
#include "Platform/AudioDevices.hpp"
#include "Platform/BluetoothDevices.hpp"
#include "Utilities/AppClock.hpp"

#include <optional>

namespace tessarune {

// Connects and disconnects paired Bluetooth devices (found only by the action's address) and makes
// an audio device, found by the action's device name, the default output or input. Keeps no state between
// calls. Failures are thrown as DeviceControlError. Main thread only.
class DeviceControlService final : public DeviceControlServiceProtocol {
public:
    static constexpr double waitSeconds = 8.0;
    static constexpr double pollSeconds = 0.6;

    // Holds what it uses: an operation may wait for seconds on an audio device.
    DeviceControlService(std::shared_ptr<BluetoothDevices> bluetooth, std::shared_ptr<AudioDevices> audio,
                         std::shared_ptr<AppClock> clock);

    QCoro::Task<> perform(DeviceControlSpec spec) override;
    // Paired Bluetooth devices (both directions), then audio devices whose names were not seen yet.
    QCoro::Task<std::vector<SelectableDevice>> selectableDevices() override;

    // Among the devices of the direction, in order: the first whose name equals `name`, else the
    // first whose name begins with `name` or begins `name`. Nameless devices never match, and a
    // blank `name` matches nothing.
    static std::optional<AudioDevice> chooseAudioDevice(const std::vector<AudioDevice>& devices, const QString& name,
                                                        AudioDirection direction);

private:
    QCoro::Task<bool> isConnected(DeviceControlSpec spec);
    // Connects or disconnects the action's device; does nothing when the device already is in that state.
    QCoro::Task<> setConnected(DeviceControlSpec spec, bool connect);
    QCoro::Task<std::optional<AudioDevice>> findAudioDevice(QString name, AudioDirection direction);
    QCoro::Task<std::optional<AudioDevice>> waitForAudioDevice(QString name, AudioDirection direction, double seconds);
    QCoro::Task<> route(AudioDevice device, AudioDirection direction, QString name);
    QCoro::Task<> routeByName(QString name, AudioDirection direction);

    std::shared_ptr<BluetoothDevices> m_bluetooth;
    std::shared_ptr<AudioDevices> m_audio;
    std::shared_ptr<AppClock> m_clock;
};

} // namespace tessarune
