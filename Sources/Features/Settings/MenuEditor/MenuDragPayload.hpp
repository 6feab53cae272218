#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune::MenuDragPayload {

// "menu:" and the menu id's 36 upper-case characters: the only thing a dragged menu row carries.
QString menu(const QUuid& menuID);
// The id of such a text: exactly "menu:" first, then a UUID in either case and nothing else.
std::optional<QUuid> parseMenu(const QString& text);

// "action:" and the item id's 36 upper-case characters: what a dragged item row carries.
QString action(const QUuid& itemID);
// The id of such a text, by the same rules as parseMenu.
std::optional<QUuid> parseAction(const QString& text);

} // namespace tessarune::MenuDragPayload
