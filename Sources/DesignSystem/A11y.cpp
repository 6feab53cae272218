/*
 * Gives widgets stable names for automation and, where needed, another role for screen readers.
 * setRole stores the role as a property on the widget, and roleFactory reads it when Qt asks for
 * an accessible interface. The functions at the end build identifiers for repeated elements by
 * appending a value to a fixed prefix.
 */
#include "DesignSystem/A11y.hpp"

#include <QAccessibleWidget>
#include <QObject>
#include <QWidget>

#include <mutex>

namespace tessarune::A11y {

namespace {

// The link between setRole, which writes it, and roleFactory, which reads it.
constexpr const char* roleProperty = "_tessarune_accessibleRole";

// Returning null leaves the object to Qt's other factories, so widgets without a stored role keep
// their usual interface.
QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    const QVariant role = object->property(roleProperty);
    return role.isValid() ? new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

void apply(QObject* object, const QString& identifier) {
    if (object) {
        object->setObjectName(identifier);
    }
}

void setRole(QWidget* widget, QAccessible::Role role) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(roleFactory); });
    // Set before the query below, which may itself make the interface and would otherwise miss the
    // role.
    widget->setProperty(roleProperty, int(role));
    // An interface made for the widget before (setting its name makes one) would answer with the
    // class's role: it goes, and the next one asked for is made with this role.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    // If the query has just made the interface, it already has the new role and stays.
    if (made != nullptr && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

namespace settings {
QString appChooserRow(const QString& key) { return QStringLiteral("settings.appChooser.row.") + key; }
QString menuRow(const QString& menuID) { return QStringLiteral("settings.menuColumn.row.") + menuID; }
QString menuListRow(int order) { return QStringLiteral("settings.menuList.row.") + QString::number(order); }
QString triggerMode(const QString& triggerID) { return QStringLiteral("settings.triggerSection.mode.") + triggerID; }
// Takes the same id as triggerMode; the middle component keeps the two controls of one trigger
// apart.
QString triggerDelete(const QString& triggerID) {
    return QStringLiteral("settings.triggerSection.delete.") + triggerID;
}
namespace macro {
// The number is the step's place, not its identity, so after a reorder the same name means another
// step.
QString deleteStep(int position) { return QStringLiteral("settings.inspector.macro.delete.") + QString::number(position); }
QString delay(int position) { return QStringLiteral("settings.inspector.macro.delay.") + QString::number(position); }
QString kind(int position) { return QStringLiteral("settings.inspector.macro.kind.") + QString::number(position); }
} // namespace macro
} // namespace settings

namespace actionPickers {
// The operation name is appended unchanged, so renaming an operation also changes the identifier
// that tests look for.
QString windowOp(const QString& op) { return QStringLiteral("settings.inspector.windowOp.") + op; }
QString systemOp(const QString& op) { return QStringLiteral("settings.inspector.systemOp.") + op; }
QString deviceOp(const QString& op) { return QStringLiteral("settings.inspector.deviceOp.") + op; }
} // namespace actionPickers

namespace lurelRing {
// Slot 3 gives "lurelRing.item.3".
QString item(int order) { return QStringLiteral("lurelRing.item.") + QString::number(order); }
} // namespace lurelRing

namespace lurelSubMenu {
QString item(int order) { return QStringLiteral("lurelSubMenu.item.") + QString::number(order); }
} // namespace lurelSubMenu

} // namespace tessarune::A11y
