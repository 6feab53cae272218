#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"

#include "Utilities/UuidText.hpp"

namespace tessarune::MenuDragPayload {

namespace {
const QString prefix = QStringLiteral("menu:");
}

QString menu(const QUuid& menuID) { return prefix + uuidText(menuID); }

std::optional<QUuid> parseMenu(const QString& text) {
    if (!text.startsWith(prefix, Qt::CaseSensitive)) {
        return std::nullopt;
    }
    return uuidFromText(QStringView(text).mid(prefix.size()));
}

} // namespace tessarune::MenuDragPayload
