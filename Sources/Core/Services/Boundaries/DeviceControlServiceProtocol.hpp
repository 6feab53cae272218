#pragma once

#include "Data/Models/DeviceControlSpec.hpp"
#include "Data/Models/SelectableDevice.hpp"

#include <vector>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Bluetooth connections and audio routing.
// Called on the main thread; operations resume there.
class DeviceControlServiceProtocol {
public:
    virtual ~DeviceControlServiceProtocol() = default;

    // Throws when the operation fails.
    virtual QCoro::Task<> perform(DeviceControlSpec spec) = 0;
    // The devices a device action may name.
    virtual QCoro::Task<std::vector<SelectableDevice>> selectableDevices() = 0;
};

} // namespace tessarune
