#pragma once

#include "Data/Models/WindowOp.hpp"

#include <optional>

namespace tessarune {

// A rectangle of the desktop with y growing upwards: (x, y) is its bottom-left corner.
struct WindowRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return height * 0.5 + y; }

    // Half-open: the left and bottom edges belong to it, the right and top edges do not.
    bool contains(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The frame a window placement gives inside a display's usable area. Pure; nothing is rounded.
namespace WindowFrameCalculator {

// Absent for nextDisplay, which is no placement inside one display.
std::optional<WindowRect> frame(WindowOp op, const WindowRect& visible);

} // namespace WindowFrameCalculator

} // namespace tessarune
