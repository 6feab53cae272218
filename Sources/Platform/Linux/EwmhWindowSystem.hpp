#pragma once

#include "Platform/WindowSystem.hpp"

#include <QByteArray>

#include <memory>

namespace tessarune {

class X11Connection;

// The windows of an EWMH window manager: _NET_ACTIVE_WINDOW, _NET_CLIENT_LIST, _NET_WM_PID and
// WM_CLASS, and activation through the _NET_ACTIVE_WINDOW client message.
class EwmhWindowSystem final : public WindowSystem {
public:
    explicit EwmhWindowSystem(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const override;
    std::optional<WindowInfo> activeWindow() override;
    std::vector<WindowInfo> clientWindows() override;
    bool activate(std::uint64_t windowId) override;

    // The pid and class of one window (the id alone when it has vanished), asked for together.
    WindowInfo describe(std::uint32_t window);

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
