#pragma once

#include "Platform/WindowSystem.hpp"

#include <QSet>

#include <functional>

namespace tessarune {

// Scriptable windows: set the list and the active one; activation is recorded and, unless turned
// off, makes the window active.
class FakeWindowSystem final : public WindowSystem {
public:
    bool available = true;
    std::vector<WindowInfo> windows;
    std::optional<std::uint64_t> activeId;
    bool activationTakesEffect = true;
    bool activationRequestFails = false;
    std::vector<std::uint64_t> activationRequests;
    // Called on every activeWindow() before it answers (lets a test change the state over time).
    std::function<void()> beforeActiveWindow;

    bool isAvailable() const override { return available; }
    std::optional<WindowInfo> activeWindow() override;
    std::vector<WindowInfo> clientWindows() override { return available ? windows : std::vector<WindowInfo>{}; }
    bool activate(std::uint64_t windowId) override;

    // Windows a taskbar leaves out (by id).
    QSet<std::uint64_t> skipTaskbar;
    // The installed observer of the window list; how many times one was installed or removed.
    std::function<void()> clientListObserver;
    int clientListObserverChanges = 0;

    std::vector<WindowInfo> taskbarWindows() override;
    void setClientListObserver(std::function<void()> onChange) override;
    // Tells the observer, if any, that the list changed.
    void announceClientListChange() {
        if (clientListObserver) {
            clientListObserver();
        }
    }
};

} // namespace tessarune
