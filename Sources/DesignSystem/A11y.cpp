#include "DesignSystem/A11y.hpp"

#include <QObject>

namespace tessarune::A11y {

void apply(QObject* object, const QString& identifier) {
    if (object) {
        object->setObjectName(identifier);
    }
}

namespace settings {
QString appChooserRow(const QString& key) { return QStringLiteral("settings.appChooser.row.") + key; }
QString menuRow(const QString& menuID) { return QStringLiteral("settings.menuColumn.row.") + menuID; }
QString menuListRow(int order) { return QStringLiteral("settings.menuList.row.") + QString::number(order); }
QString triggerMode(const QString& triggerID) { return QStringLiteral("settings.triggerSection.mode.") + triggerID; }
QString triggerDelete(const QString& triggerID) {
    return QStringLiteral("settings.triggerSection.delete.") + triggerID;
}
namespace macro {
QString deleteStep(int position) { return QStringLiteral("settings.inspector.macro.delete.") + QString::number(position); }
QString delay(int position) { return QStringLiteral("settings.inspector.macro.delay.") + QString::number(position); }
} // namespace macro
} // namespace settings

namespace actionPickers {
QString windowOp(const QString& op) { return QStringLiteral("settings.inspector.windowOp.") + op; }
QString systemOp(const QString& op) { return QStringLiteral("settings.inspector.systemOp.") + op; }
QString deviceOp(const QString& op) { return QStringLiteral("settings.inspector.deviceOp.") + op; }
} // namespace actionPickers

namespace lurelRing {
QString item(int order) { return QStringLiteral("lurelRing.item.") + QString::number(order); }
} // namespace lurelRing

namespace lurelSubMenu {
QString item(int order) { return QStringLiteral("lurelSubMenu.item.") + QString::number(order); }
} // namespace lurelSubMenu

} // namespace tessarune::A11y
