#pragma once

#include "Core/Services/Boundaries/DeviceControlServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpDeviceControlService final : public DeviceControlServiceProtocol {
public:
    QCoro::Task<> perform(DeviceControlSpec) override { co_return; }
    QCoro::Task<std::vector<SelectableDevice>> selectableDevices() override { co_return {}; }
};

} // namespace tessarune
