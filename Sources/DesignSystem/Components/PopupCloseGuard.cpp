/*
 * Filters the events of one popup window and swallows a close request that arrives while the
 * application is not active, unless a purposeful close was noted first. Presses outside and Escape
 * set the same flag in the filter as closeOnPurpose() does, and the close branch reads it. A
 * swallowed close starts a one-shot timer whose handler closes the popup if the application is
 * still inactive by then.
 */
#include "DesignSystem/Components/PopupCloseGuard.hpp"

#include "DesignSystem/Components/DropdownChrome.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace tessarune {

PopupCloseGuard::PopupCloseGuard(QWidget* popup)
    : QObject(popup)
    , m_popup(popup)
    , m_backgroundCheck(new QTimer(this)) {
    m_backgroundCheck->setSingleShot(true);
    // Never early: a coarse timer may fire before the program's return is seen.
    m_backgroundCheck->setTimerType(Qt::PreciseTimer);
    m_backgroundCheck->setInterval(graceMs);
    connect(m_backgroundCheck, &QTimer::timeout, this, [this] {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive && m_popup->isVisible()) {
            dropdownLog().debug(
                QStringLiteral("Popup %1: the program stayed in the background; closed").arg(m_popup->accessibleName()));
            closeOnPurpose();
        }
    });
    popup->installEventFilter(this);
}

void PopupCloseGuard::closeOnPurpose() {
    // Set before close(), which sends its close event through eventFilter at once; without the
    // flag an inactive application would have that event refused.
    m_onPurpose = true;
    m_backgroundCheck->stop();
    m_popup->close();
}

bool PopupCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_popup) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The position is relative to the popup, so a press left of it has a negative x. It is
        // noted here, not consumed.
        if (!m_popup->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            dropdownLog().debug(QStringLiteral("Popup %1: closed by a press outside it").arg(m_popup->accessibleName()));
            m_onPurpose = true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_onPurpose = true;
        }
        break;
    case QEvent::Close:
        if (!m_onPurpose && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            // The toolkit asks again and again until it gives up: told once.
            if (!m_backgroundCheck->isActive()) {
                dropdownLog().debug(QStringLiteral("Popup %1: kept up as the program seemed to go to the background")
                                        .arg(m_popup->accessibleName()));
                // Started only when idle, so repeated requests cannot postpone the check: with
                // refusals at 0 and 600 ms it still runs at 1000 ms.
                m_backgroundCheck->start();
            }
            // An ignored close event leaves the widget shown, and returning true keeps it from the
            // popup's own closeEvent.
            event->ignore();
            return true;
        }
        m_backgroundCheck->stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessarune
