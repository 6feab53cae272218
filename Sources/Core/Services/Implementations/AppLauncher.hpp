#pragma once

#include "Core/Services/Boundaries/AppLauncherProtocol.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Platform/WindowSystem.hpp"

#include <memory>

namespace tessarune {

// Launches the application of a desktop-entry id, or brings it forward when it already runs: its
// newest window is activated and no second instance is started.
class AppLauncher final : public AppLauncherProtocol {
public:
    AppLauncher(std::shared_ptr<DesktopAppIndex> applications, std::shared_ptr<WindowSystem> windows,
                std::shared_ptr<ProcessRunner> processes);

    // Throws AppLauncherError: appNotFound for an empty or unknown id, launchFailed when the running
    // application cannot be brought forward or the entry's program cannot be started.
    QCoro::Task<> launch(QString bundleID) override;

private:
    // The newest window whose application has this key.
    std::optional<WindowInfo> runningWindow(const QString& appKey);
    void start(const DesktopEntry& entry);

    std::shared_ptr<DesktopAppIndex> m_applications;
    std::shared_ptr<WindowSystem> m_windows;
    std::shared_ptr<ProcessRunner> m_processes;
};

} // namespace tessarune
