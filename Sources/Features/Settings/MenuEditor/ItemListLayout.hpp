#pragma once

#include "Data/Models/Menu.hpp"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessarune {

// Which rows the item list shows, worked out from the menu's items alone.
//
// A list menu: one row per item, in the given sequence. A ring menu: one row per slot from 0 up to
// the highest slot in use (an item row for a filled slot, an empty-slot row for a free one); the
// first item of a slot fills it. Items that have no slot row of their own, because they share a slot
// with an earlier item or their stored order lies outside the twelve slots, follow as loose rows, so
// that they can still be selected, dragged into a slot or deleted; the compact row then shows too,
// as it does for free slots, and compacting gives each item a slot of its own.
struct ItemListLayout {
    struct Row {
        enum class Kind { item, emptySlot, looseItem };
        Kind kind = Kind::item;
        size_t itemIndex = 0; // into the items, for item and looseItem rows
        int64_t slot = 0;     // for emptySlot rows
        bool operator==(const Row&) const = default;
    };

    std::vector<Row> rows;
    bool showsCompact = false;

    static ItemListLayout of(MenuType type, const std::vector<MenuItem>& items);

    // The number an item row shows: the one-based slot or position, or "–" for an order that names
    // none (negative, or beyond the twelve slots of a ring).
    static QString numberText(MenuType type, int64_t order);
    // "3 / 12" for a ring, "3" for a list.
    static QString countText(MenuType type, size_t count);
};

} // namespace tessarune
