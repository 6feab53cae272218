/*
 * Works out where the preview panel's corner goes, from plain rectangles and without touching a
 * window. Both functions first choose a screen and centre the panel on it; clearOrigin() then
 * tries three sideways moves if the ring drawn there would cover the controls.
 */
#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"

#include <algorithm>

namespace tessarune::AppearancePreviewPlacement {

namespace {

// The result points into `screens` and is valid no longer than that vector.
const ScreenArea* chosenScreen(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens) {
    if (pointer) {
        for (const ScreenArea& screen : screens) {
            if (screen.frame.contains(*pointer)) {
                return &screen;
            }
        }
    }
    for (const ScreenArea& screen : screens) {
        if (screen.primary) {
            return &screen;
        }
    }
    return screens.empty() ? nullptr : &screens.front();
}

// A 1920 by 1080 frame at (0, 0) gives (960 - 312, 540 - 312), which is (648, 228).
QPoint centreOf(const QRect& frame) {
    // The centre of an even-sized frame lies between pixels: take the exact half, not QRect::center().
    return QPoint(frame.x() + frame.width() / 2 - panelSize / 2, frame.y() + frame.height() / 2 - panelSize / 2);
}

} // namespace

std::optional<QPoint> centredOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens) {
    const ScreenArea* chosen = chosenScreen(pointer, screens);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    return centreOf(chosen->frame);
}

std::optional<QPoint> clearOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens,
                                  const QRect& drawn, const std::optional<KeepClear>& keepClear) {
    const ScreenArea* chosen = chosenScreen(pointer, screens);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    const QPoint centred = centreOf(chosen->frame);
    if (!keepClear || keepClear->controls.isEmpty() || !drawn.translated(centred).intersects(keepClear->controls)) {
        return centred;
    }
    const QRect& screen = chosen->frame;
    const QRect& window = keepClear->window;
    // The ring's left edge at `left`, at the centred height, kept within the screen's height.
    const auto withLeft = [&](int left) {
        QRect ring = drawn.translated(centred);
        ring.moveLeft(left);
        // QRect::bottom() is one less than top plus height, hence the + 1. The inner max keeps the
        // upper bound from falling below the lower one for a ring taller than the screen, which
        // std::clamp does not allow.
        ring.moveTop(std::clamp(ring.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - ring.height())));
        return ring;
    };
    const QRect pastControls = withLeft(keepClear->controls.right() + 1 + clearance);
    const QRect rightOfWindow = withLeft(window.right() + 1 + clearance);
    const QRect leftOfWindow = withLeft(window.left() - clearance - drawn.width());
    // Tried in order of preference. A ring that straddles the window's edge is refused: it must
    // lie wholly inside or wholly outside.
    for (const QRect& ring : {pastControls, rightOfWindow, leftOfWindow}) {
        const bool fits = screen.contains(ring) && !ring.intersects(keepClear->controls) &&
                          (window.contains(ring) || !ring.intersects(window));
        if (fits) {
            // Back from the ring's corner to the panel's: a ring at (912, 340) drawn at (112, 112)
            // in its panel gives (800, 228).
            return ring.topLeft() - drawn.topLeft();
        }
    }
    return centred;
}

} // namespace tessarune::AppearancePreviewPlacement
