#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

// A top-level window of another application, as the window manager lists it.
struct WindowInfo {
    std::uint64_t id = 0;
    std::optional<std::int32_t> pid; // absent when the window does not tell
    QString wmInstance;              // the two texts of its class hint
    QString wmClass;

    bool operator==(const WindowInfo&) const = default;
};

size_t qHash(const WindowInfo& window, size_t seed = 0) noexcept;

// The desktop's windows: which one is active, which ones are managed, and bringing one forward.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool isAvailable() const = 0;
    // Absent when no window is active (or there is no display).
    virtual std::optional<WindowInfo> activeWindow() = 0;
    // The managed top-level windows, oldest first.
    virtual std::vector<WindowInfo> clientWindows() = 0;
    // Asks the window manager to activate the window; false when the request could not be made.
    // Whether it took effect shows in activeWindow().
    virtual bool activate(std::uint64_t windowId) = 0;

    // The managed windows a taskbar would show: normal windows not marked skip-taskbar, oldest first.
    virtual std::vector<WindowInfo> taskbarWindows() { return clientWindows(); }
    // Calls `onChange` (on the main thread) whenever the list of managed windows changes, until it is
    // replaced; an empty function stops watching. Watching costs nothing while it is off.
    virtual void setClientListObserver(std::function<void()> onChange) { (void)onChange; }
};

} // namespace tessarune
