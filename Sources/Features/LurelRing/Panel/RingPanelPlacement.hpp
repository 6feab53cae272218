#pragma once

#include "Platform/ScreenLayout.hpp"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace tessarune::RingPanelPlacement {

inline constexpr double panelSize = 624;
inline constexpr double edgeMargin = 8;
// Bounds the placement when no screen is known.
inline const QRectF fallbackArea{0, 0, 1440, 900};

// The panel's origin for a pointer, both in bottom-left coordinates (y up): centred on the pointer,
// then kept 8 points inside the area; the lower bounds win, so on an area narrower or lower than
// 640 points the panel sits 8 points from the left or bottom edge. No area: the fallback area.
QPointF clampedOrigin(const QPointF& point, const std::optional<QRectF>& area);

// The panel's top-left corner in the desktop's logical coordinates (y down) for a pointer there:
// the screen whose frame holds the pointer (else the primary screen), its work area as the bound.
// The pointer and area are turned into bottom-left coordinates about the primary screen's bottom
// edge, placed, and the origin turned back.
QPoint originAtPointer(const QPoint& pointer, const std::vector<ScreenArea>& screens);

} // namespace tessarune::RingPanelPlacement
