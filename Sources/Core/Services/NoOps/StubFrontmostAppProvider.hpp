#pragma once

#include "Core/Services/Boundaries/FrontmostAppProviderProtocol.hpp"

#include <optional>

namespace tessarune {

// Reports the bundle identifier it was made with; absent stands for no frontmost application.
class StubFrontmostAppProvider final : public FrontmostAppProviderProtocol {
public:
    explicit StubFrontmostAppProvider(std::optional<QString> bundleID)
        : m_bundleID(std::move(bundleID)) {}

    QCoro::Task<std::optional<QString>> currentBundleID() override;
    // False without an identifier; otherwise whether the list holds it (case-sensitive, canonically
    // equivalent texts count as equal).
    QCoro::Task<bool> excluded(QStringList bundleIDs) override;

private:
    std::optional<QString> m_bundleID;
};

} // namespace tessarune
