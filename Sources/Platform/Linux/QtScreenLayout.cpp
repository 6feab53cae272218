/*
 * Answers where the pointer is and how the monitors lie, read afresh from Qt at each call, with
 * nothing kept in between.
 */
#include "Platform/Linux/QtScreenLayout.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tessarune {

std::optional<QPoint> QtScreenLayout::pointerPosition() {
    // Without a primary screen there is no monitor for a point to lie on, so the answer is none.
    if (QGuiApplication::primaryScreen() == nullptr) {
        return std::nullopt;
    }
    return QCursor::pos();
}

std::vector<ScreenArea> QtScreenLayout::screens() {
    std::vector<ScreenArea> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back({screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio(),
                         screen == primary});
    }
    return areas;
}

} // namespace tessarune
