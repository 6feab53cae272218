/*
 * Moves the active window in one pass: it reads the window and the monitors, flips their
 * rectangles to bottom-up, works out a target and flips that back for placing. All flips in a call
 * share one bottom line, so flipping there and back cancels out. Targets inside one monitor come
 * from WindowFrameCalculator, the move to another from nextDisplayFrame. The readings are all
 * taken before the single co_await.
 */
#include "Core/Services/Implementations/WindowManagementService.hpp"

#include "Data/Models/WindowManagementError.hpp"
#include "Utilities/MainThread.hpp"

#include <algorithm>

namespace tessarune {

namespace {

// Top-down to bottom-up and back, about the line y = bottom (the primary monitor's bottom edge).
WindowRect bottomUp(const ScreenRect& r, double bottom) {
    // With bottom 1080, a top-down y of 100 and a height of 300 give 680; topDown turns 680 back
    // into 100.
    return WindowRect{r.x, bottom - r.y - r.height, r.width, r.height};
}

ScreenRect topDown(const WindowRect& r, double bottom) {
    return ScreenRect{r.x, bottom - (r.y + r.height), r.width, r.height};
}

// The first display holding the point, if any.
const WindowManagementService::Display* displayAt(const std::vector<WindowManagementService::Display>& displays,
                                                  double x, double y) {
    // Half-open frames give a point on the edge shared by two neighbours to just one of them. The
    // result points into the vector, which must outlive it unchanged.
    for (const auto& display : displays) {
        if (display.frame.contains(x, y)) {
            return &display;
        }
    }
    return nullptr;
}

} // namespace

WindowManagementService::WindowManagementService(std::shared_ptr<WindowPlacement> placement)
    : m_placement(std::move(placement)) {}

WindowRect WindowManagementService::nextDisplayFrame(const WindowRect& c, const std::vector<Display>& displays) {
    if (displays.size() < 2) {
        throw WindowManagementError(WindowManagementError::Kind::noScreen);
    }
    // The main display is the primary one, which comes first.
    const Display* current = displayAt(displays, c.midX(), c.midY());
    // The subtraction is valid because displayAt returns an element of this same vector.
    const size_t index = current ? size_t(current - displays.data()) : 0;
    const Display& from = displays[index];
    // Wraps around: with three displays, index 2 leads to 0.
    const Display& to = displays[(index + 1) % displays.size()];
    const WindowRect& f = from.visible;
    const WindowRect& t = to.visible;
    // Share of the work area left of and below the window's corner. An area without extent counts
    // as 0, which avoids a division by zero.
    const double rx = f.width > 0 ? (c.x - f.x) / f.width : 0;
    const double ry = f.height > 0 ? (c.y - f.y) / f.height : 0;
    const double width = std::min(t.width, c.width);
    const double height = std::min(c.height, t.height);
    // From 1000 x 800 at (0, 0) to 2000 x 1000 at (1000, 0), a window at (250, 200) has shares of
    // 0.25 and lands at (1500, 250).
    const double px = t.x + rx * t.width;
    const double py = t.y + ry * t.height;
    // Width and height were capped first, so the upper bound is never below the lower one and the
    // window ends up wholly inside the work area.
    return WindowRect{std::max(t.x, std::min(t.maxX() - width, px)), std::max(t.y, std::min(t.maxY() - height, py)),
                      width, height};
}

QCoro::Task<> WindowManagementService::apply(WindowOp op) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Held by this frame: the service may go while the placement waits for the window manager.
    const std::shared_ptr<WindowPlacement> held = m_placement;
    WindowPlacement& placement = *held;
    // X11 needs no permission to move another program's windows; without a display there is no
    // window to move.
    if (!placement.isAvailable()) {
        throw WindowManagementError(WindowManagementError::Kind::noFocusedWindow);
    }
    const std::optional<PlacedWindow> window = placement.activeWindow();
    if (!window) {
        throw WindowManagementError(WindowManagementError::Kind::noFocusedWindow);
    }
    const std::vector<DisplayArea> areas = placement.displays();
    if (areas.empty()) {
        throw WindowManagementError(WindowManagementError::Kind::noScreen);
    }
    // Needs the check for an empty list above. The first monitor is the primary one, and top-down
    // its bottom edge is y plus height.
    const double bottom = areas.front().frame.y + areas.front().frame.height;
    std::vector<Display> displays;
    displays.reserve(areas.size());
    for (const DisplayArea& area : areas) {
        // The order is kept: the first entry stays the primary monitor and nextDisplayFrame steps
        // through the list.
        displays.push_back(Display{bottomUp(area.frame, bottom), bottomUp(area.workArea, bottom)});
    }
    const WindowRect current = bottomUp(window->frame, bottom);

    WindowRect target;
    if (op == WindowOp::nextDisplay) {
        target = nextDisplayFrame(current, displays);
    } else {
        const Display* display = displayAt(displays, current.midX(), current.midY());
        // A window whose centre lies on no monitor is placed on the primary one.
        const Display& chosen = display ? *display : displays.front();
        const std::optional<WindowRect> frame = WindowFrameCalculator::frame(op, chosen.visible);
        if (!frame) {
            // An operation without a frame ends without an error and leaves the window where it
            // is.
            co_return;
        }
        target = *frame;
    }
    auto placing = placement.place(window->id, topDown(target, bottom));
    const bool placed = co_await placing;
    if (!placed) {
        throw WindowManagementError(WindowManagementError::Kind::axSetFailed);
    }
}

} // namespace tessarune
