/*
 * Builds menu items with usable defaults and sends made-up pointer events to a widget, for the
 * ring and list tests. Events are delivered directly, not queued, so the widget's handlers have
 * run by the time a helper returns. Items get a fresh random id each time, so tests recognise them
 * by order or title.
 */
#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/MenuItem.hpp"

#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune::test {

inline MenuItem ringItem(int64_t order, const QString& title = QStringLiteral("Item"),
                         std::optional<RingAppearance::LabelDisplay> labelDisplay = std::nullopt,
                         std::optional<QString> key = std::nullopt, Action action = Action::text(QStringLiteral("x")),
                         LurelIcon icon = LurelIcon::sfSymbol(QStringLiteral("star"))) {
    return MenuItem(QUuid::createUuid(), title, std::move(icon), std::move(action), order, std::move(key),
                    labelDisplay);
}

// Orders are taken as given: repeated ones and ones beyond the twelve slots are allowed, and some
// tests rely on that.
inline std::vector<MenuItem> ringItems(std::initializer_list<int64_t> orders) {
    std::vector<MenuItem> items;
    for (int64_t order : orders) {
        items.push_back(ringItem(order, QStringLiteral("Item %1").arg(order)));
    }
    return items;
}

inline RingAppearance appearanceWith(RingAppearance::Fields fields) { return RingAppearance(fields); }

} // namespace tessarune::test

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tessarune::test {

inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& point, Qt::MouseButton button = Qt::NoButton) {
    // As in Qt's own events, a pressed button counts as held and a released one no longer does.
    // Moves report no held button even between pressAt and releaseAt, so a drag is known only from
    // the earlier press.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void moveTo(QWidget* widget, const QPointF& point) { sendMouse(widget, QEvent::MouseMove, point); }
inline void pressAt(QWidget* widget, const QPointF& point) {
    sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton);
}
inline void releaseAt(QWidget* widget, const QPointF& point) {
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton);
}
inline void clickAt(QWidget* widget, const QPointF& point) {
    // The move comes first so that the widget sees the pointer arrive before the press, as with a
    // real mouse.
    moveTo(widget, point);
    pressAt(widget, point);
    releaseAt(widget, point);
}
// The pointer entering (at 5,5) or leaving the widget.
inline void hover(QWidget* widget, bool inside) {
    if (inside) {
        const QPointF at(5, 5);
        QEnterEvent enter(at, widget->mapToGlobal(at), widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}
// Runs the event loop for `ms` milliseconds. Only for proving that nothing happens in that time:
// anything that is expected to happen is waited for with spinUntil.
inline void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        // This returns early when no events are pending, so the loop keeps polling until the time
        // is up.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace tessarune::test
