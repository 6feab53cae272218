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
inline const QRectF wholePanel{0, 0, panelSize, panelSize};

// The panel's origin for a pointer, both in bottom-left coordinates (y up): centred on the pointer,
// then moved just enough to keep `keep` (the part of the panel that is drawn, in the panel's own
// bottom-left coordinates) 8 points inside the area. The lower bounds win, so where the drawn part
// does not fit it sits 8 points from the left or bottom edge. No area: the fallback area.
QPointF clampedOrigin(const QPointF& point, const std::optional<QRectF>& area, const QRectF& keep = wholePanel);

// The panel's top-left corner in the desktop's logical coordinates (y down) for a pointer there:
// the screen whose frame holds the pointer (else the primary screen), its work area as the bound,
// `keep` in the panel's own coordinates (y down). The pointer and area are turned into bottom-left
// coordinates about the primary screen's bottom edge, placed, and the origin turned back.
QPoint originAtPointer(const QPoint& pointer, const std::vector<ScreenArea>& screens, const QRectF& keep = wholePanel);

} // namespace tessarune::RingPanelPlacement
