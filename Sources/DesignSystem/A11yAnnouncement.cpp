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

// A notification element of the window: it takes no room, no pointer and no keys.
QWidget* makeAnnouncer(QWidget* window) {
    auto* made = new QWidget(window);
    made->setObjectName(announcerName);
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    made->setFocusPolicy(Qt::NoFocus);
    made->setGeometry(0, 0, 1, 1);
    made->hide();
    setRole(made, QAccessible::Notification);
    return made;
}

// Shows `message` on the window's element not shown last, and hides the other: a reader still taking
// the last message's event reads that element's name unchanged.
void show(QWidget* window, const QString& message) {
    const QList<QWidget*> made = window->findChildren<QWidget*>(announcerName, Qt::FindDirectChildrenOnly);
    QWidget* target = nullptr;
    for (QWidget* element : made) {
        if (!element->isVisible()) {
            target = element;
            break;
        }
    }
    if (target == nullptr) {
        target = made.size() < 2 ? makeAnnouncer(window) : made.front();
    }
    for (QWidget* element : made) {
        if (element != target) {
            element->hide();
        }
    }
    // Hidden while it takes its new name, so that the one event a reader speaks is the showing.
    target->hide();
    target->setAccessibleName(message);
    target->show();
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
    // Told once the event loop turns: a reader reads the name as it takes the event, so two messages
    // of one turn (a page that moves on at once) would both be heard with the second's text. The
    // latest of the turn is told, as a sighted user only sees that one.
    const bool pending = window->property(pendingMessage).isValid();
    window->setProperty(pendingMessage, message);
    if (pending) {
        return;
    }
    QMetaObject::invokeMethod(
        window,
        [window] {
            const QString latest = window->property(pendingMessage).toString();
            window->setProperty(pendingMessage, QVariant());
            if (!latest.isEmpty()) {
                show(window, latest);
            }
        },
        Qt::QueuedConnection);
}

void withdraw(QWidget* context, const QString& message) {
    QWidget* window = context != nullptr ? context->window() : nullptr;
    if (window == nullptr || message.isEmpty()) {
        return;
    }
    if (window->property(pendingMessage).toString() == message) {
        window->setProperty(pendingMessage, QString()); // still pending: the turn tells nothing
    }
    for (QWidget* element : window->findChildren<QWidget*>(announcerName, Qt::FindDirectChildrenOnly)) {
        if (element->accessibleName() == message) {
            delete element; // the next message makes another
        }
    }
}

} // namespace tessarune::A11y
