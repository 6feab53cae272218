/*
 * Sends accessibility events for lists and words the messages about their entries. The told texts
 * belong to the caller, who passes the same strings each time so that an unchanged text raises no
 * event.
 */
#include "DesignSystem/ListEntryAnnouncement.hpp"

#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tessarune {

void tellRowAfterEntry(QWidget* list, std::function<void()> tellRow) {
    if (!QAccessible::isActive()) {
        return;
    }
    // The list is the timer's context, so a list destroyed before the next turn gets no call.
    // Focus and reader are checked again because both may have changed meanwhile.
    QTimer::singleShot(0, list, [guard = QPointer<QWidget>(list), tellRow = std::move(tellRow)] {
        if (guard && guard->hasFocus() && QAccessible::isActive()) {
            tellRow();
        }
    });
}

void tellFocus(QAccessibleInterface* element) {
    if (element != nullptr && QAccessible::isActive()) {
        QAccessibleEvent focus(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// Unlike tellFocus(), this needs an element that is not null.
void tellNewTexts(QAccessibleInterface* element, QString& toldName, QString& toldDescription) {
    const QString description = element->text(QAccessible::Description);
    if (description != toldDescription) {
        toldDescription = description;
        QAccessibleEvent described(element, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    tellNewName(element, toldName);
}

void tellNewName(QAccessibleInterface* element, QString& told) {
    const QString name = element->text(QAccessible::Name);
    if (name != told) {
        told = name;
        QAccessibleEvent named(element, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

int neighbourOfDeleted(int index, int count) {
    if (index < 0 || index >= count || count < 2) {
        return -1;
    }
    // Of three entries, deleting index 1 gives 2 and deleting index 2 gives 1. These are indexes
    // from before the deletion.
    return index + 1 < count ? index + 1 : index - 1;
}

QString deleteControlName(const QString& name) {
    return L("「%1」を削除").arg(name);
}

QString deletedText(const QString& name) {
    return L("「%1」を削除しました").arg(name);
}

QString savedText(const QString& name) {
    return L("「%1」を保存しました").arg(name);
}

} // namespace tessarune
