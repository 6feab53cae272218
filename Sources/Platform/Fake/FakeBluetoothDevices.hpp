#pragma once

#include "Platform/BluetoothDevices.hpp"

#include <vector>

namespace tessarune {

// Paired devices held in memory. Addresses are compared as the live one compares them. Connecting
// marks the device connected and disconnecting unconnected, unless `status` is set to a failure;
// a device that is not there answers `notFoundStatus`. Every connect and disconnect is recorded.
class FakeBluetoothDevices final : public BluetoothDevices {
public:
    struct Device {
        QString address;
        QString name;
        bool connected = false;
    };
    static constexpr int notFoundStatus = 20;

    QCoro::Task<std::vector<BluetoothDevice>> pairedDevices() override;
    QCoro::Task<BluetoothConnection> isConnected(QString address) override;
    QCoro::Task<int> connect(QString address) override;
    QCoro::Task<int> disconnect(QString address) override;

    // The device with that address; nullptr when there is none.
    Device* find(const QString& address);

    std::vector<Device> devices;
    int status = 0;
    bool serviceAvailable = true; // false: look-ups answer serviceUnavailable and list nothing

    std::vector<QString> connectCalls;
    std::vector<QString> disconnectCalls;
    int lookupCount = 0; // every call that asked for devices

private:
    int setConnected(const QString& address, bool connected);
};

} // namespace tessarune
