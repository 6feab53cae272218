#pragma once

#include "Data/Models/Menu.hpp"

#include <cstdint>
#include <limits>

namespace tessarune::MenuItemOrder {

// A ring has twelve fixed slots, 0 to 11; a list has no limit.
inline constexpr int64_t ringSlotCount = 12;

// The most items a menu of this kind holds.
int64_t slotLimit(MenuType type);

// A ring with twelve or more items; a list is never full.
bool isFull(const Menu& menu);

} // namespace tessarune::MenuItemOrder
