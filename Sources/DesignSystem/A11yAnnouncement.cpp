#include "DesignSystem/A11yAnnouncement.hpp"

#include "DesignSystem/A11y.hpp"

#include <QAccessible>
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tessarune::A11y {

namespace {

const QString announcerName = QStringLiteral("a11y.announcement");
constexpr const char* pendingMessage = "_tessarune_pendingMessage";

// The window's one notification element: it takes no room, no pointer and no keys.
QWidget* announcerOf(QWidget* window) {
    if (auto* found = window->findChild<QWidget*>(announcerName, Qt::FindDirectChildrenOnly)) {
        return found;
    }
    auto* made = new QWidget(window);
    made->setObjectName(announcerName);
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    made->setFocusPolicy(Qt::NoFocus);
    made->setGeometry(0, 0, 1, 1);
    made->hide();
    setRole(made, QAccessible::Notification);
    return made;
}

} // namespace

void announce(QWidget* context, const QString& message) {
    // Made whether or not a reader listens now: one that starts later finds the last message.
    if (context == nullptr || message.isEmpty()) {
        return;
    }
    QWidget* window = context->window();
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    QWidget* announcer = announcerOf(window);
    // Told once the event loop turns: a reader reads the name as it takes the event, so two messages
    // of one turn (a page that moves on at once) would both be heard with the second's text. The
    // latest of the turn is told, as a sighted user only sees that one.
    const bool pending = announcer->property(pendingMessage).isValid();
    announcer->setProperty(pendingMessage, message);
    if (pending) {
        return;
    }
    QMetaObject::invokeMethod(
        announcer,
        [announcer] {
            const QString latest = announcer->property(pendingMessage).toString();
            announcer->setProperty(pendingMessage, QVariant());
            // Hidden while it takes its new name, so that the one event a reader speaks is the showing.
            announcer->hide();
            announcer->setAccessibleName(latest);
            announcer->show();
        },
        Qt::QueuedConnection);
}

} // namespace tessarune::A11y
