/*
 * Writes an edit's values over the item they belong to, matched by id.
 */
#include "Data/Models/MenuItemEdit.hpp"

#include "Data/Models/MacroStep.hpp"
#include "Data/Models/MenuItem.hpp"

namespace tessarune {

bool MenuItemEdit::applyTo(MenuItem& item) const {
    if (item.id() != itemID) {
        return false;
    }
    item.title = title;
    item.icon = icon;
    item.action = action;
    // An absent key or label display clears the item's own.
    item.selectionKey = selectionKey;
    item.labelDisplay = labelDisplay;
    return true;
}

} // namespace tessarune
