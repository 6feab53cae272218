#include "DesignSystem/Components/SidewaysStrip.hpp"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace tessarune {

namespace {

class SidewaysWheel final : public QObject {
public:
    explicit SidewaysWheel(QScrollArea* area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_area->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum()) {
            return false;
        }
        // A wheel turned away from the reader moves on to the later entries, as it moves down a list.
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int delta = 0;
        if (!pixels.isNull()) {
            delta = qAbs(pixels.x()) > qAbs(pixels.y()) ? pixels.x() : pixels.y();
        } else {
            const int degrees = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
            delta = degrees * bar->singleStep() * 3 / 120;
        }
        bar->setValue(bar->value() - delta);
        return true;
    }

private:
    QScrollArea* m_area;
};

} // namespace

void makeSidewaysStrip(QScrollArea* area) {
    // The controls in it are the Tab stops; the scroller itself would be one with nothing to say.
    area->setFocusPolicy(Qt::NoFocus);
    area->horizontalScrollBar()->setSingleStep(12);
    area->viewport()->installEventFilter(new SidewaysWheel(area));
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (now != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(now)) {
            area->ensureWidgetVisible(now, 4, 0);
        }
    });
}

} // namespace tessarune
