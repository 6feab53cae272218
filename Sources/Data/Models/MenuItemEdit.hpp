#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/RingAppearance.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

class MenuItem;

// What an editor of one item changes: everything but the item's slot. Applying it keeps the stored
// `order`, so an edit that arrives after the item was moved does not move it back.
struct MenuItemEdit {
    QUuid itemID;
    QString title;
    LurelIcon icon = LurelIcon::sfSymbol(QString());
    Action action;
    std::optional<QString> selectionKey;
    std::optional<RingAppearance::LabelDisplay> labelDisplay;

    // False when `item` is another item (other id); it is then left as it is.
    bool applyTo(MenuItem& item) const;
    bool operator==(const MenuItemEdit&) const = default;
};

} // namespace tessarune
