/*
 * Answers window queries from state the test sets, and logs activations in the order they are
 * made.
 */
#include "Platform/Fake/FakeWindowSystem.hpp"

namespace tessarune {

std::optional<WindowInfo> FakeWindowSystem::activeWindow() {
    // Runs before any state is read, so what the hook changes already counts in this answer.
    if (beforeActiveWindow) {
        beforeActiveWindow();
    }
    if (!available || !activeId) {
        return std::nullopt;
    }
    for (const WindowInfo& window : windows) {
        if (window.id == *activeId) {
            return window;
        }
    }
    // An active id that is not in the list still gives a window, carrying little more than its id.
    return WindowInfo{*activeId, std::nullopt, {}, {}};
}

bool FakeWindowSystem::activate(std::uint64_t windowId) {
    // A request that fails here is not logged.
    if (!available || activationRequestFails) {
        return false;
    }
    activationRequests.push_back(windowId);
    if (activationTakesEffect) {
        activeId = windowId;
    }
    return true;
}

std::vector<WindowInfo> FakeWindowSystem::taskbarWindows() {
    std::vector<WindowInfo> shown;
    for (const WindowInfo& window : clientWindows()) {
        if (!skipTaskbar.contains(window.id)) {
            shown.push_back(window);
        }
    }
    return shown;
}

void FakeWindowSystem::setClientListObserver(std::function<void()> onChange) {
    clientListObserver = std::move(onChange);
    ++clientListObserverChanges;
}

} // namespace tessarune
