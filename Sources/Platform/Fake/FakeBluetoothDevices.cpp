#include "Platform/Fake/FakeBluetoothDevices.hpp"

namespace tessarune {

FakeBluetoothDevices::Device* FakeBluetoothDevices::find(const QString& address) {
    const auto wanted = canonicalAddress(address);
    if (!wanted) {
        return nullptr;
    }
    for (Device& device : devices) {
        if (canonicalAddress(device.address) == wanted) {
            return &device;
        }
    }
    return nullptr;
}

QCoro::Task<std::vector<BluetoothDevice>> FakeBluetoothDevices::pairedDevices() {
    ++lookupCount;
    std::vector<BluetoothDevice> answer;
    for (const Device& device : devices) {
        answer.push_back({device.address, device.name});
    }
    co_return answer;
}

QCoro::Task<std::optional<bool>> FakeBluetoothDevices::isConnected(QString address) {
    ++lookupCount;
    const Device* device = find(address);
    co_return device ? std::optional<bool>(device->connected) : std::nullopt;
}

QCoro::Task<int> FakeBluetoothDevices::connect(QString address) {
    connectCalls.push_back(address);
    co_return setConnected(address, true);
}

QCoro::Task<int> FakeBluetoothDevices::disconnect(QString address) {
    disconnectCalls.push_back(address);
    co_return setConnected(address, false);
}

int FakeBluetoothDevices::setConnected(const QString& address, bool connected) {
    Device* device = find(address);
    if (!device) {
        return notFoundStatus;
    }
    if (status == 0) {
        device->connected = connected;
    }
    return status;
}

} // namespace tessarune
