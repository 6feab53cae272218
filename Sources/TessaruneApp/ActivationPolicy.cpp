/*
 * Derives the policy from the program's own top-level windows. After start(), an application-wide
 * event filter sees window events and queues sync(), which looks at the windows afresh, records
 * and announces a changed policy and, when it becomes regular, has activate() raise a window.
 * Because the answer is recomputed each time, several queued checks in a row do no harm.
 */
#include "TessaruneApp/ActivationPolicy.hpp"

#include "Features/Onboarding/OnboardingWindow.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace tessarune {

ActivationPolicy::ActivationPolicy(AppWindowBridge& windows, std::function<bool(quint64)> activateWindow,
                                   QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_activateWindow(std::move(activateWindow)) {}

void ActivationPolicy::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    qApp->installEventFilter(this);
}

bool ActivationPolicy::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowActivate:
        // Child widgets are shown and hidden too, but only windows count. The type test also makes
        // the cast valid, since the filter sees every QObject of the application.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            // Decided later, once the window list shows the change.
            QMetaObject::invokeMethod(this, &ActivationPolicy::sync, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ActivationPolicy::isTitled(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Window && type != Qt::Dialog) {
        return false; // panels, popups, tool tips and splash screens have no title bar
    }
    // The first-run window is a titled window that draws its title area itself.
    if (qobject_cast<const OnboardingWindow*>(&window)) {
        return true;
    }
    return !window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool ActivationPolicy::hasVisibleTitledWindow() const {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Qt still calls a minimized window visible, so that needs its own test.
        if (window->isVisible() && !window->isMinimized() && isTitled(*window)) {
            return true;
        }
    }
    return false;
}

void ActivationPolicy::sync() {
    const Policy desired = hasVisibleTitledWindow() ? Policy::regular : Policy::accessory;
    // Nothing happens without a change: a second titled window opened while the policy is regular
    // raises nothing.
    if (desired == m_policy) {
        return;
    }
    // Stored before the signal, so that a receiver reading policy() gets the new value.
    m_policy = desired;
    AppLog::app().info(desired == Policy::regular ? QStringLiteral("Activation policy → regular")
                                                  : QStringLiteral("Activation policy → accessory"));
    emit policyChanged(desired);
    if (desired == Policy::regular) {
        activate();
    }
}

void ActivationPolicy::activate() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized() && isTitled(*window)) {
            window->raise();
            // With no function given, the window is only raised through the toolkit.
            if (m_activateWindow) {
                m_activateWindow(window->winId());
            }
            return;
        }
    }
}

bool ActivationPolicy::shouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows) {
        QPointer<ActivationPolicy> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self) {
                self->m_windows.requestSettings();
            }
        }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace tessarune
