#pragma once

#include "Core/Services/Boundaries/FrontmostAppProviderProtocol.hpp"

#include <memory>

namespace tessarune {

class FrontmostAppTracker;

// The key of the application in front, and whether a list of keys holds it: read from the tracker,
// so a check made for every keystroke of an action asks the display nothing.
class FrontmostAppProvider final : public FrontmostAppProviderProtocol {
public:
    explicit FrontmostAppProvider(std::shared_ptr<FrontmostAppTracker> tracker);

    // An app key: the desktop-entry id, else the "exec:" key; absent when nothing is in front.
    QCoro::Task<std::optional<QString>> currentBundleID() override;
    // Exact text equality with the frontmost key; false when nothing is in front.
    QCoro::Task<bool> excluded(QStringList bundleIDs) override;

private:
    std::shared_ptr<FrontmostAppTracker> m_tracker;
};

} // namespace tessarune
