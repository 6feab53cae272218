#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"

#include <algorithm>

namespace tessarune::MenuItemOrder {

int64_t slotLimit(MenuType type) {
    return type == MenuType::pie ? ringSlotCount : std::numeric_limits<int64_t>::max();
}

std::vector<MenuItem> sortedItems(const Menu& menu) {
    std::vector<MenuItem> items = menu.items;
    std::stable_sort(items.begin(), items.end(),
                     [](const MenuItem& a, const MenuItem& b) { return a.order < b.order; });
    return items;
}

bool isFull(const Menu& menu) {
    return menu.type == MenuType::pie && static_cast<int64_t>(menu.items.size()) >= ringSlotCount;
}

} // namespace tessarune::MenuItemOrder
