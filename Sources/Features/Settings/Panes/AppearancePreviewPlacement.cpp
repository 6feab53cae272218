#include "Features/Settings/Panes/AppearancePreviewPlacement.hpp"

namespace tessarune::AppearancePreviewPlacement {

std::optional<QPoint> centredOrigin(const std::optional<QPoint>& pointer, const std::vector<ScreenArea>& screens) {
    const ScreenArea* chosen = nullptr;
    if (pointer) {
        for (const ScreenArea& screen : screens) {
            if (screen.frame.contains(*pointer)) {
                chosen = &screen;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        for (const ScreenArea& screen : screens) {
            if (screen.primary) {
                chosen = &screen;
                break;
            }
        }
    }
    if (chosen == nullptr && !screens.empty()) {
        chosen = &screens.front();
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // The centre of an even-sized frame lies between pixels: take the exact half, not QRect::center().
    const QRect& frame = chosen->frame;
    return QPoint(frame.x() + frame.width() / 2 - panelSize / 2, frame.y() + frame.height() / 2 - panelSize / 2);
}

} // namespace tessarune::AppearancePreviewPlacement
