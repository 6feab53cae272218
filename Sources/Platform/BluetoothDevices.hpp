#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tessarune {

struct BluetoothDevice {
    QString address; // as the system writes it
    QString name;    // the user's alias, else the device's own name; may be empty

    friend bool operator==(const BluetoothDevice&, const BluetoothDevice&) = default;
};

// What a look-up of one paired device found.
enum class BluetoothConnection {
    connected,
    notConnected,
    notPaired,          // no paired device has the address (or it is not an address)
    serviceUnavailable, // the Bluetooth service could not be asked
};

// The paired Bluetooth devices and their connections. Devices are named by their address text:
// six hex pairs separated by ':' or '-', in either letter case.
// Called on the main thread; operations resume there.
class BluetoothDevices {
public:
    virtual ~BluetoothDevices() = default;

    // The paired devices in the system's order; empty when they cannot be read.
    virtual QCoro::Task<std::vector<BluetoothDevice>> pairedDevices() = 0;
    // Whether the paired device with that address is connected.
    virtual QCoro::Task<BluetoothConnection> isConnected(QString address) = 0;
    // Opens or closes the connection to the paired device with that address.
    // Return 0 on success, otherwise a failure status (never 0).
    virtual QCoro::Task<int> connect(QString address) = 0;
    virtual QCoro::Task<int> disconnect(QString address) = 0;

    // The address in one form for comparing (upper case, ':' separators); absent when the text is
    // not exactly six hex pairs with ':' or '-' between them.
    static std::optional<QString> canonicalAddress(const QString& address);
};

} // namespace tessarune
