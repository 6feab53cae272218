#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Joins known Wi-Fi networks.
// Called on the main thread; operations resume there.
class WifiServiceProtocol {
public:
    virtual ~WifiServiceProtocol() = default;

    // Throws when the network cannot be joined.
    virtual QCoro::Task<> connect(QString ssid) = 0;
    // The preferred networks, for the picker; never fails.
    virtual QCoro::Task<QStringList> knownNetworks() = 0;
};

} // namespace tessarune
