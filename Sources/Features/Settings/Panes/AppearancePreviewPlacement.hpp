#pragma once

#include "Platform/ScreenLayout.hpp"

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

namespace tessarune::AppearancePreviewPlacement {

inline constexpr int panelSize = 624;
// The room left between the ring and the controls or the window it clears.
inline constexpr int clearance = 12;

// The preview panel's top-left corner: centred on the full frame (panels and docks included) of the
// first screen whose frame holds the pointer, else of the primary screen, else of the first one;
// absent without a screen (the panel then stays where it is).
std::optional<QPoint> centredOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens);

// What the preview keeps clear of, in screen coordinates: the pane's controls as they show, and the
// window they are in.
struct KeepClear {
    QRect controls;
    QRect window;
};

// Where the preview goes so that the ring it draws (`drawn`, in the panel's coordinates) covers none
// of the pane's controls: centred as above while that covers none of them; else moved right just
// past them while it stays inside the window; else just outside the window, on its right or else
// on its left, where the screen has room for it; else centred after all.
std::optional<QPoint> clearOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens,
                                  const QRect& drawn, const std::optional<KeepClear>& keepClear);

// Where a dragged panel goes: the pointer keeps the spot of the panel it grabbed.
inline QPoint draggedOrigin(const QPoint& pointer, const QPoint& grabOffset) {
    return pointer - grabOffset;
}

} // namespace tessarune::AppearancePreviewPlacement
