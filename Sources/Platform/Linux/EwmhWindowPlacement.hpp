#pragma once

#include "Platform/WindowPlacement.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class X11Connection;

// Left, right, top and bottom sizes of a window's margins.
using EdgeSizes = std::array<std::uint32_t, 4>;

// Space a client (a panel, a dock) keeps for itself at an edge of the root window, as
// _NET_WM_STRUT_PARTIAL gives it: left, right, top, bottom, then the first and last row or column
// each of them covers (left_start_y, left_end_y, right_start_y, right_end_y, top_start_x,
// top_end_x, bottom_start_x, bottom_end_x).
using EdgeReservation = std::array<std::uint32_t, 12>;

// Window placement for an EWMH window manager: the window of _NET_ACTIVE_WINDOW with its
// _NET_FRAME_EXTENTS and, for a window that draws its own decorations, its _GTK_FRAME_EXTENTS (the
// invisible shadow around them); the monitors of Xinerama (which RandR servers also answer), each
// cut down by the struts of the clients on it; and _NET_WM_STATE then _NET_MOVERESIZE_WINDOW
// requests to the window manager.
class EwmhWindowPlacement final : public WindowPlacement {
public:
    // The most clients whose struts one reading of the monitors looks at.
    static constexpr std::uint32_t clientCap = 4096;

    // A reservation from the partial form (12 values) or, failing that, the plain one (4 values:
    // whole edges); absent when neither is well formed.
    static std::optional<EdgeReservation> reservationFrom(const std::vector<std::uint32_t>& partial,
                                                          const std::vector<std::uint32_t>& plain, double rootWidth,
                                                          double rootHeight);
    // What of `monitor` the reservations leave free. A reservation counts on a monitor it reaches
    // into; one that would leave the monitor nothing (a panel at an inner edge between monitors,
    // which the root-edge form cannot express) is left out there.
    static ScreenRect workAreaOf(const ScreenRect& monitor, double rootWidth, double rootHeight,
                                 const std::vector<EdgeReservation>& reservations);
    // The frame the user sees of a window at `client` (its own area, relative to the root): grown by
    // the window manager's decorations, shrunk by the invisible margins a window drawing its own
    // decorations keeps around them.
    static ScreenRect visibleFrame(const ScreenRect& client, const EdgeSizes& decorations, const EdgeSizes& invisible);
    // What _NET_MOVERESIZE_WINDOW (north-west gravity) is asked so that the visible frame becomes
    // `frame`: the outer top-left corner, and the client's width and height (at least 1).
    static ScreenRect moveResizeRequest(const ScreenRect& frame, const EdgeSizes& decorations, const EdgeSizes& invisible);

    explicit EwmhWindowPlacement(std::shared_ptr<X11Connection> connection);

    bool isAvailable() const override;
    // The active window; when none is, the first listed one: the ordinary window in front that is
    // not minimised.
    std::optional<PlacedWindow> activeWindow() override;
    std::vector<DisplayArea> displays() override;
    QCoro::Task<bool> place(std::uint64_t window, ScreenRect frame) override;

private:
    std::optional<std::uint32_t> frontListedWindow(); // an X window id

    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
