#include "DesignSystem/A11yAnnouncement.hpp"

#include "DesignSystem/A11y.hpp"

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace tessarune::A11y {

namespace {

const QString announcerName = QStringLiteral("a11y.announcement");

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
    // Hidden while it takes its new name, so that the one event a reader speaks is the showing.
    announcer->hide();
    announcer->setAccessibleName(message);
    announcer->show();
}

} // namespace tessarune::A11y
