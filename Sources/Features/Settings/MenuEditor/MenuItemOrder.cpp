/*
 * Sets how many items a menu may hold: only the pie type is bounded, so eleven leave room.
 */
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"

namespace tessarune::MenuItemOrder {

int64_t slotLimit(MenuType type) {
    return type == MenuType::pie ? ringSlotCount : std::numeric_limits<int64_t>::max();
}

bool isFull(const Menu& menu) {
    return menu.type == MenuType::pie && static_cast<int64_t>(menu.items.size()) >= ringSlotCount;
}

} // namespace tessarune::MenuItemOrder
