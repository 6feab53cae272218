#include "TessaruneApp/WindowShortcuts.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace tessarune {

WindowShortcuts::WindowShortcuts(std::function<void()> openSettings, std::function<void()> quit, QObject* parent)
    : QObject(parent), m_openSettings(std::move(openSettings)), m_quit(std::move(quit)) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

WindowShortcuts::~WindowShortcuts() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

WindowShortcuts::Command WindowShortcuts::commandFor(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        return Command::none;
    }
    switch (key) {
    case Qt::Key_Comma:
        return Command::openSettings;
    case Qt::Key_Q:
        return Command::quit;
    default:
        return Command::none;
    }
}

bool WindowShortcuts::eventFilter(QObject* watched, QEvent* event) {
    // A key press reaches the window first, then its focus widget: act on the widget's only.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Command command = commandFor(key->key(), key->modifiers());
    if (command == Command::none || key->isAutoRepeat()) {
        return command != Command::none;
    }
    // Run after the event has been handled: quitting or opening a window must not pull the
    // receiver away while Qt still delivers to it.
    const std::function<void()>& action = command == Command::quit ? m_quit : m_openSettings;
    if (action) {
        QTimer::singleShot(0, this, action);
    }
    return true;
}

} // namespace tessarune
