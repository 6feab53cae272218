#include "Core/Services/NoOps/StubFrontmostAppProvider.hpp"

#include "Utilities/TextNormalization.hpp"

#include <algorithm>

namespace tessarune {

QCoro::Task<std::optional<QString>> StubFrontmostAppProvider::currentBundleID() {
    std::optional<QString> bundleID = m_bundleID;
    co_return bundleID;
}

QCoro::Task<bool> StubFrontmostAppProvider::excluded(QStringList bundleIDs) {
    const std::optional<QString> bundleID = m_bundleID;
    if (!bundleID) {
        co_return false;
    }
    co_return std::any_of(bundleIDs.begin(), bundleIDs.end(), [&](const QString& id) { return nfcEquals(id, *bundleID); });
}

} // namespace tessarune
