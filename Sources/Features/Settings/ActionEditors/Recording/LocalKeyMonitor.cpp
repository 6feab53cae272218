/*
 * Filters the application's key events and hands key-downs and modifier changes to one callback,
 * whose result decides whether the event stops here. A key normally passes twice: as a
 * ShortcutOverride, which is claimed but not recorded, and then as a KeyPress, which is.
 */
#include "Features/Settings/ActionEditors/Recording/LocalKeyMonitor.hpp"

#include "Platform/KeyEventTranslator.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tessarune {

LocalKeyMonitor::LocalKeyMonitor(RecordingEventTap::Callback onEvent, QObject* parent)
    : QObject(parent)
    , m_onEvent(std::move(onEvent)) {
    QCoreApplication::instance()->installEventFilter(this);
}

LocalKeyMonitor::~LocalKeyMonitor() { remove(); }

void LocalKeyMonitor::remove() {
    // The callback doubles as the mark of being installed, so a second remove() does nothing.
    if (m_onEvent) {
        m_onEvent = nullptr;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool LocalKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_onEvent || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = type != QEvent::KeyRelease;
    const auto translated = KeyEventTranslator::fromQt(key->nativeScanCode(), key->modifiers(), down);
    if (!translated) {
        return false;
    }
    const bool flagsChanged = RecordingEventTap::isModifierKey(translated->keyCode);
    if (type == QEvent::ShortcutOverride) {
        // The key press follows and is recorded then; only keep a window shortcut from taking it.
        if (flagsChanged) {
            return false;
        }
        // Accepting the override makes Qt send the key as an ordinary KeyPress instead of firing a
        // shortcut.
        event->accept();
        return true;
    }
    // Releases count for modifiers alone, and a held key is not recorded again as it repeats.
    if ((!down && !flagsChanged) || key->isAutoRepeat()) {
        return false;
    }
    const RecordingEventTap::Callback callback = m_onEvent; // the callback may remove the monitor
    return callback(RecordingEventTap::Event{translated->keyCode, translated->flags, flagsChanged});
}

} // namespace tessarune
