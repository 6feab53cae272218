#pragma once

#include "Platform/WindowSystem.hpp"

#include <QByteArray>

#include <memory>

namespace tessarune {

class X11Connection;

// The windows of an EWMH window manager: _NET_ACTIVE_WINDOW, _NET_CLIENT_LIST, _NET_WM_PID and
// WM_CLASS, and activation through the _NET_ACTIVE_WINDOW client message. A window whose
// WM_CLIENT_MACHINE names another host has no process id here: its _NET_WM_PID is another machine's.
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

    // The pid and class of one window (the id alone when it has vanished), asked for together.
    WindowInfo describe(std::uint32_t window);

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
