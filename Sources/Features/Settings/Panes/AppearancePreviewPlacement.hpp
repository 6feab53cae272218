#pragma once

#include "Platform/ScreenLayout.hpp"

#include <QPoint>

#include <optional>
#include <vector>

namespace tessarune::AppearancePreviewPlacement {

inline constexpr int panelSize = 624;

// The preview panel's top-left corner: centred on the full frame (panels and docks included) of the
// first screen whose frame holds the pointer, else of the primary screen, else of the first one;
// absent without a screen (the panel then stays where it is).
std::optional<QPoint> centredOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens);

// Where a dragged panel goes: the pointer keeps the spot of the panel it grabbed.
inline QPoint draggedOrigin(const QPoint& pointer, const QPoint& grabOffset) {
    return pointer - grabOffset;
}

} // namespace tessarune::AppearancePreviewPlacement
