/*
 * Turns a pointer position into the panel's top-left corner. originAtPointer picks the screen and
 * flips the pointer, work area and drawn part to y-up; clampedOrigin centres and bounds the panel
 * there. The result is then flipped back and rounded to whole points.
 */
#include "Features/LurelRing/Panel/RingPanelPlacement.hpp"

#include <algorithm>
#include <cmath>

namespace tessarune::RingPanelPlacement {

QPointF clampedOrigin(const QPointF& point, const std::optional<QRectF>& area, const QRectF& keep) {
    // QRectF's top() is its lowest y: here the bottom edge.
    const QRectF bounds = area.value_or(fallbackArea);
    const QPointF wanted(point.x() - panelSize / 2, point.y() - panelSize / 2);
    // The max is applied last, so the left bound wins when both cannot hold. With the whole panel
    // and an area starting at 0, pointer x 100 wants -212 and gets 8.
    const double x = std::max(bounds.left() + edgeMargin - keep.left(),
                              std::min(wanted.x(), bounds.right() - edgeMargin - keep.right()));
    const double y = std::max(bounds.top() + edgeMargin - keep.top(),
                              std::min(wanted.y(), bounds.bottom() - edgeMargin - keep.bottom()));
    return {x, y};
}

QPoint originAtPointer(const QPoint& pointer, const std::vector<ScreenArea>& screens, const QRectF& keep) {
    const ScreenArea* holding = nullptr;
    const ScreenArea* primary = nullptr;
    for (const ScreenArea& screen : screens) {
        if (holding == nullptr && screen.frame.contains(pointer)) {
            holding = &screen;
        }
        if (primary == nullptr && screen.primary) {
            primary = &screen;
        }
    }
    const ScreenArea* screen = holding != nullptr ? holding : primary;
    // Bottom-left coordinates: y grows upward from the primary screen's bottom edge. Without any
    // screen the fallback area is taken to start at the desktop's origin.
    const double flip = primary != nullptr ? primary->frame.top() + primary->frame.height()
                                           : fallbackArea.height();
    std::optional<QRectF> area;
    if (screen != nullptr) {
        const QRectF work(screen->workArea);
        // The work area's lower edge becomes its smallest y: with flip 900, top 0 and height 860
        // give 40.
        area = QRectF(work.left(), flip - (work.top() + work.height()), work.width(), work.height());
    } else {
        area = QRectF(fallbackArea);
    }
    const QRectF keepUp(keep.left(), panelSize - keep.bottom(), keep.width(), keep.height());
    const QPointF origin = clampedOrigin(QPointF(pointer.x(), flip - pointer.y()), area, keepUp);
    // The origin is the panel's lower edge, so panelSize is added to reach the top before
    // flipping: y 268 with flip 900 gives 8.
    return {int(std::lround(origin.x())), int(std::lround(flip - (origin.y() + panelSize)))};
}

} // namespace tessarune::RingPanelPlacement
