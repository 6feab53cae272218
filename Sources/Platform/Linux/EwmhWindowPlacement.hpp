#pragma once

#include "Platform/WindowPlacement.hpp"

#include <memory>

namespace tessarune {

class X11Connection;

// Window placement for an EWMH window manager: the window of _NET_ACTIVE_WINDOW with its
// _NET_FRAME_EXTENTS, the monitors of Xinerama (which RandR servers also answer) each cut down to
// _NET_WORKAREA, and _NET_WM_STATE then _NET_MOVERESIZE_WINDOW requests to the window manager.
class EwmhWindowPlacement final : public WindowPlacement {
public:
    explicit EwmhWindowPlacement(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const override;
    std::optional<PlacedWindow> activeWindow() override;
    std::vector<DisplayArea> displays() override;
    QCoro::Task<bool> place(std::uint64_t window, ScreenRect frame) override;

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
