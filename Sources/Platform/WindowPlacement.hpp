#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarune {

// A rectangle of the desktop in the window system's pixels: origin at the desktop's top-left
// corner, y growing downwards.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// One monitor: its whole area and the part that panels and docks leave free.
struct DisplayArea {
    ScreenRect frame;
    ScreenRect workArea;

    friend bool operator==(const DisplayArea&, const DisplayArea&) = default;
};

// The active window with its outer frame (decorations included).
struct PlacedWindow {
    std::uint64_t id = 0;
    ScreenRect frame;

    friend bool operator==(const PlacedWindow&, const PlacedWindow&) = default;
};

// Moving and sizing the desktop's active window. Main thread only.
class WindowPlacement {
public:
    virtual ~WindowPlacement() = default;

    virtual bool isAvailable() const = 0;
    // Absent when no window is active or its frame cannot be read.
    virtual std::optional<PlacedWindow> activeWindow() = 0;
    // The monitors, the primary one first; empty without a display.
    virtual std::vector<DisplayArea> displays() = 0;
    // Gives the window that outer frame, leaving any maximised or full-screen state first (waiting
    // for the window manager without holding up the event loop). The window manager may adjust it
    // (size increments, limits); false when the request could not be sent.
    virtual QCoro::Task<bool> place(std::uint64_t window, ScreenRect frame) = 0;
};

} // namespace tessarune
