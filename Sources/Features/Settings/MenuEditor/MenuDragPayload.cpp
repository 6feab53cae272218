#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"

#include "Utilities/UuidText.hpp"

namespace tessarune::MenuDragPayload {

namespace {

const QString menuPrefix = QStringLiteral("menu:");
const QString actionPrefix = QStringLiteral("action:");

// Texts from other applications may be huge: only the length is looked at before the prefix.
std::optional<QUuid> parsePrefixed(const QString& text, const QString& prefix) {
    if (text.size() != prefix.size() + 36 || !text.startsWith(prefix, Qt::CaseSensitive)) {
        return std::nullopt;
    }
    return uuidFromText(QStringView(text).mid(prefix.size()));
}

} // namespace

QString menu(const QUuid& menuID) { return menuPrefix + uuidText(menuID); }

std::optional<QUuid> parseMenu(const QString& text) { return parsePrefixed(text, menuPrefix); }

QString action(const QUuid& itemID) { return actionPrefix + uuidText(itemID); }

std::optional<QUuid> parseAction(const QString& text) { return parsePrefixed(text, actionPrefix); }

} // namespace tessarune::MenuDragPayload
