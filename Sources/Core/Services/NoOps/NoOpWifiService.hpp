#pragma once

#include "Core/Services/Boundaries/WifiServiceProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpWifiService final : public WifiServiceProtocol {
public:
    QCoro::Task<> connect(QString) override { co_return; }
    QCoro::Task<QStringList> knownNetworks() override { co_return {}; }
};

} // namespace tessarune
