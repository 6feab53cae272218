/*
 * Plays paired devices from an in-memory list. Connection look-ups and changes both resolve the
 * address through find, so two spellings with the same canonical form reach the same device.
 * Look-ups are counted and depend on serviceAvailable, while connecting and disconnecting are
 * recorded first and depend on status instead.
 */
#include "Platform/Fake/FakeBluetoothDevices.hpp"

namespace tessarune {

FakeBluetoothDevices::Device* FakeBluetoothDevices::find(const QString& address) {
    const auto wanted = canonicalAddress(address);
    // Without this, an address with no canonical form would equal a stored one that has none
    // either.
    if (!wanted) {
        return nullptr;
    }
    for (Device& device : devices) {
        if (canonicalAddress(device.address) == wanted) {
            // Points into the devices vector, so adding or removing devices can invalidate it.
            return &device;
        }
    }
    return nullptr;
}

QCoro::Task<std::vector<BluetoothDevice>> FakeBluetoothDevices::pairedDevices() {
    ++lookupCount;
    std::vector<BluetoothDevice> answer;
    if (!serviceAvailable) {
        co_return answer;
    }
    for (const Device& device : devices) {
        answer.push_back({device.address, device.name});
    }
    co_return answer;
}

QCoro::Task<BluetoothConnection> FakeBluetoothDevices::isConnected(QString address) {
    ++lookupCount;
    if (!serviceAvailable) {
        co_return BluetoothConnection::serviceUnavailable;
    }
    const Device* device = find(address);
    if (!device) {
        co_return BluetoothConnection::notPaired;
    }
    co_return device->connected ? BluetoothConnection::connected : BluetoothConnection::notConnected;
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
    // An unknown device answers notFoundStatus even when status is set to another failure.
    if (!device) {
        return notFoundStatus;
    }
    if (status == 0) {
        device->connected = connected;
    }
    return status;
}

} // namespace tessarune
