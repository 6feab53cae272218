#pragma once

#include "Core/Services/Boundaries/FrontmostAppProviderProtocol.hpp"

#include <memory>

namespace tessarune {

class DesktopAppIndex;
class WindowSystem;

// The key of the application in front, and whether a list of keys holds it.
class FrontmostAppProvider final : public FrontmostAppProviderProtocol {
public:
    FrontmostAppProvider(std::shared_ptr<WindowSystem> windows, std::shared_ptr<DesktopAppIndex> index);

    // An app key: the desktop-entry id, else the "exec:" key; absent when nothing is in front.
    QCoro::Task<std::optional<QString>> currentBundleID() override;
    // Exact text equality with the frontmost key; false when nothing is in front.
    QCoro::Task<bool> excluded(QStringList bundleIDs) override;

private:
    std::shared_ptr<WindowSystem> m_windows;
    std::shared_ptr<DesktopAppIndex> m_index;
};

} // namespace tessarune
