/*
 * Works out the rows of the item list from the menu type and the items' stored orders, along with
 * the number and count texts. Rows refer to items by index, so a layout is valid only for the item
 * vector it was made from.
 */
#include "Features/Settings/MenuEditor/ItemListLayout.hpp"

#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"

#include <array>
#include <optional>

namespace tessarune {

ItemListLayout ItemListLayout::of(MenuType type, const std::vector<MenuItem>& items) {
    ItemListLayout layout;
    if (type == MenuType::list) {
        layout.rows.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            layout.rows.push_back({Row::Kind::item, i, 0});
        }
        return layout;
    }
    // The slot range is bounded by the ring's twelve slots whatever the stored orders say.
    std::array<std::optional<size_t>, MenuItemOrder::ringSlotCount> filled;
    std::vector<size_t> loose;
    int64_t highest = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const int64_t order = items[i].order;
        // The range is tested first because the order then serves as an array index.
        if (order < 0 || order >= MenuItemOrder::ringSlotCount || filled[size_t(order)]) {
            loose.push_back(i);
            continue;
        }
        filled[size_t(order)] = i;
        highest = std::max(highest, order);
    }
    bool freeSlot = false;
    // Orders 0, 2, 2 give item 0, free slot 1, item 1, then item 2 as a loose row. With no slot
    // filled, highest stays -1 and the loop adds nothing.
    for (int64_t slot = 0; slot <= highest; ++slot) {
        if (const std::optional<size_t> index = filled[size_t(slot)]) {
            layout.rows.push_back({Row::Kind::item, *index, 0});
        } else {
            layout.rows.push_back({Row::Kind::emptySlot, 0, slot});
            freeSlot = true;
        }
    }
    for (const size_t index : loose) {
        layout.rows.push_back({Row::Kind::looseItem, index, 0});
    }
    layout.showsCompact = freeSlot || !loose.empty();
    return layout;
}

QString ItemListLayout::numberText(MenuType type, int64_t order) {
    // The largest int64 value is refused as well, since adding one to it below would overflow.
    if (order < 0 || order >= MenuItemOrder::slotLimit(type) || order == std::numeric_limits<int64_t>::max()) {
        return QStringLiteral("–");
    }
    return QString::number(order + 1);
}

// The count isn't capped, so thirteen items in a ring read "13 / 12".
QString ItemListLayout::countText(MenuType type, size_t count) {
    const QString number = QString::number(count);
    return type == MenuType::pie ? number + QStringLiteral(" / ") + QString::number(MenuItemOrder::ringSlotCount)
                                 : number;
}

} // namespace tessarune
