#pragma once

#include "Platform/WindowSystem.hpp"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <optional>

namespace tessarune {

class X11Connection;

// The windows of an EWMH window manager: _NET_ACTIVE_WINDOW, _NET_CLIENT_LIST, _NET_WM_PID and
// WM_CLASS, and activation through the _NET_ACTIVE_WINDOW client message. A window without
// _NET_WM_PID gets the process of its client as the server knows it (X-Resource), asked for in the
// same round trip. A window whose WM_CLIENT_MACHINE names another host has no process id here: its
// _NET_WM_PID is another machine's.
class EwmhWindowSystem final : public WindowSystem {
public:
    // More than any desktop shows at once; what one read of the list may cost.
    static constexpr std::uint32_t maxClientWindows = 1024;

    explicit EwmhWindowSystem(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const override;
    std::optional<WindowInfo> activeWindow() override;
    // The first `maxClientWindows` entries of _NET_CLIENT_LIST that exist, in its order.
    std::vector<WindowInfo> clientWindows() override;
    bool activate(std::uint64_t windowId) override;
    // Leaves out windows whose _NET_WM_WINDOW_TYPE is not normal and those in _NET_WM_STATE_SKIP_TASKBAR.
    std::vector<WindowInfo> taskbarWindows() override;
    // PropertyNotify of _NET_CLIENT_LIST on the root, selected only while an observer is set and
    // added to whatever the connection already selected there.
    void setClientListObserver(std::function<void()> onChange) override;

    // The pid and class of one window (the id alone when it has vanished), asked for together.
    WindowInfo describe(std::uint32_t window);

private:
    // Whether the server tells the pid of its local clients; asked once.
    bool asksClientPids();

    std::shared_ptr<X11Connection> m_connection;
    std::optional<bool> m_clientPids;
    std::function<void()> m_clientListObserver;
    std::unique_ptr<QObject> m_clientListContext; // the event connection lives as long as this
    bool m_addedPropertyMask = false;
};

} // namespace tessarune
