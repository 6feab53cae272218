#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>

#include <optional>
#include <utility>

namespace tessarune {

// When a press on a row becomes a drag: the left button went down on the row and the pointer has
// since moved the platform's drag distance, wherever it is now. A button's own "down" state is no
// guide: it clears as soon as the pointer leaves the row, which a drag from near its edge does first.
class DragThreshold {
public:
    void press(const QMouseEvent& event) {
        m_pressAt = event.button() == Qt::LeftButton ? std::optional(event.position().toPoint()) : std::nullopt;
    }
    void release() { m_pressAt.reset(); }
    // Where the drag's press was, once this move starts it; the next drag needs a new press.
    std::optional<QPoint> dragStart(const QMouseEvent& event) {
        if (!m_pressAt || !(event.buttons() & Qt::LeftButton) ||
            (event.position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
            return std::nullopt;
        }
        return std::exchange(m_pressAt, std::nullopt);
    }

private:
    std::optional<QPoint> m_pressAt;
};

} // namespace tessarune
