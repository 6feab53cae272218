/*
 * Computes a placement by cutting the area into halves or thirds and offsetting from its
 * bottom-left corner, so the top placements are the ones that add half the height to y.
 */
#include "Core/Services/Implementations/WindowFrameCalculator.hpp"

namespace tessarune::WindowFrameCalculator {

std::optional<WindowRect> frame(WindowOp op, const WindowRect& visible) {
    const double x = visible.x;
    const double y = visible.y;
    const double w = visible.width;
    const double h = visible.height;
    const double hw = 0.5 * w;
    const double hh = 0.5 * h;
    const double t = w / 3;
    // For an area at (0, 40) of 1920 x 1040, topRight gives (960, 560) with 960 x 520.
    switch (op) {
    case WindowOp::leftHalf: return WindowRect{x, y, hw, h};
    case WindowOp::rightHalf: return WindowRect{x + hw, y, hw, h};
    case WindowOp::topHalf: return WindowRect{x, y + hh, w, hh};
    case WindowOp::bottomHalf: return WindowRect{x, y, w, hh};
    case WindowOp::topLeft: return WindowRect{x, y + hh, hw, hh};
    case WindowOp::topRight: return WindowRect{x + hw, y + hh, hw, hh};
    case WindowOp::bottomLeft: return WindowRect{x, y, hw, hh};
    case WindowOp::bottomRight: return WindowRect{x + hw, y, hw, hh};
    case WindowOp::leftThird: return WindowRect{x, y, t, h};
    case WindowOp::centerThird: return WindowRect{x + t, y, t, h};
    case WindowOp::rightThird: return WindowRect{(t + t) + x, y, t, h};
    case WindowOp::maximize: return visible;
    case WindowOp::center: {
        // 62 % of both extents around the area's centre.
        const double width = 0.62 * w;
        const double height = 0.62 * h;
        // An area of 1000 x 500 at the origin gives 620 x 310 at (190, 95).
        return WindowRect{(hw + x) - 0.5 * width, (hh + y) - 0.5 * height, width, height};
    }
    case WindowOp::nextDisplay: return std::nullopt;
    }
    // Reached only by a value that has no case above.
    return std::nullopt;
}

} // namespace tessarune::WindowFrameCalculator
