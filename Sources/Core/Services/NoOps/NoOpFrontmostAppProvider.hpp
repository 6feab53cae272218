#pragma once

#include "Core/Services/Boundaries/FrontmostAppProviderProtocol.hpp"

namespace tessarune {

// Does nothing and never fails; completes without suspending.
class NoOpFrontmostAppProvider final : public FrontmostAppProviderProtocol {
public:
    QCoro::Task<std::optional<QString>> currentBundleID() override { co_return std::nullopt; }
    // Nothing is in front, so nothing is excluded.
    QCoro::Task<bool> excluded(QStringList) override { co_return false; }
};

} // namespace tessarune
