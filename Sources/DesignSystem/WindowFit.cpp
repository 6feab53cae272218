/*
 * Computes a place for a window's client area that leaves room for its frame, then applies it to a
 * live widget. `fitted` is pure geometry, while `keepOnScreen` gathers the frame, position and
 * screen for it and converts between frame and client coordinates on the way in and out.
 */
#include "DesignSystem/WindowFit.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tessarune::WindowFit {

QRect fitted(const QRect& client, const QMargins& frame, const QRect& area) {
    const QRect room = area.marginsRemoved(frame);
    // The floor of 1x1 keeps the size positive when the frame alone fills the area.
    QRect result(client.topLeft(), client.size().boundedTo(room.size().expandedTo(QSize(1, 1))));
    // QRect::right() is left + width - 1, hence the + 1: in a room 1000 wide from 0, a client 300
    // wide may start at 700 at most. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp does not allow.
    result.moveLeft(std::clamp(result.left(), room.left(), std::max(room.left(), room.right() + 1 - result.width())));
    result.moveTop(std::clamp(result.top(), room.top(), std::max(room.top(), room.bottom() + 1 - result.height())));
    return result;
}

void keepOnScreen(QWidget& window) {
    QMargins frame = window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && !window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        frame = assumedFrame;
    }
    // A window's position is its frame's.
    const QPoint clientOffset(frame.left(), frame.top());
    const QRect client(window.pos() + clientOffset, window.size());
    // The centre picks the screen; a window centred off every screen falls back to its own screen,
    // then the primary one.
    QScreen* screen = QGuiApplication::screenAt(client.center());
    if (screen == nullptr) {
        screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect place = fitted(client, frame, screen->availableGeometry());
    if (place.size() != client.size()) {
        // A screen smaller than the window's minimum still shows all of it, squeezed.
        window.setMinimumSize(window.minimumSize().boundedTo(place.size()));
        // Comes after the minimum is lowered, because a widget does not resize below its minimum
        // size.
        window.resize(place.size());
    }
    window.move(place.topLeft() - clientOffset);
}

} // namespace tessarune::WindowFit
