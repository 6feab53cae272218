// Placing, moving, removing and renumbering items in the slots of one ring.

#include "Data/Models/MenuItem.hpp"

#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

namespace tessarune {

namespace {

QSet<int64_t> occupiedSlots(const std::vector<MenuItem>& items) {
    QSet<int64_t> occupied;
    for (const MenuItem& item : items) {
        occupied.insert(item.order);
    }
    return occupied;
}

// The last slot of a ring of `limit` slots, without overflowing for a limit outside the rules' domain.
int64_t lastSlot(int64_t limit) {
    return limit == std::numeric_limits<int64_t>::min() ? limit : limit - 1;
}

std::vector<MenuItem>::iterator firstWithID(std::vector<MenuItem>& items, const QUuid& id) {
    return std::find_if(items.begin(), items.end(), [&](const MenuItem& item) { return item.id() == id; });
}

} // namespace

std::optional<int64_t> MenuItem::firstFreeSlot(const std::vector<MenuItem>& items, int64_t limit) {
    const QSet<int64_t> occupied = occupiedSlots(items);
    // At most items.size() slots are taken, so the scan ends early even for a huge limit.
    for (int64_t slot = 0; slot < limit; ++slot) {
        if (!occupied.contains(slot)) {
            return slot;
        }
    }
    return std::nullopt;
}

size_t MenuItem::pasteIndex(const std::vector<QUuid>& ids, const std::optional<QUuid>& selected) {
    if (selected) {
        const auto it = std::find(ids.begin(), ids.end(), *selected);
        if (it != ids.end()) {
            return size_t(it - ids.begin()) + 1;
        }
    }
    return ids.size();
}

int64_t MenuItem::pasteSlot(const std::vector<MenuItem>& items, const std::optional<QUuid>& selected,
                            int64_t limit) {
    const int64_t last = lastSlot(limit);
    if (selected) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const MenuItem& item) { return item.id() == *selected; });
        if (it != items.end()) {
            // The slot after the selected one, held at the last slot; compared first so that the
            // largest stored order cannot overflow.
            return it->order >= last ? last : it->order + 1;
        }
    }
    return firstFreeSlot(items, limit).value_or(last);
}

std::optional<std::vector<MenuItem>> MenuItem::itemsInserting(const MenuItem& item, std::vector<MenuItem> items,
                                                              int64_t slot, int64_t limit) {
    if (int64_t(items.size()) >= limit) {
        return std::nullopt;
    }
    const int64_t target = std::clamp<int64_t>(slot, 0, limit - 1);
    const QSet<int64_t> occupied = occupiedSlots(items);
    if (occupied.contains(target)) {
        std::optional<int64_t> freeAbove;
        for (int64_t s = target + 1; s < limit; ++s) {
            if (!occupied.contains(s)) {
                freeAbove = s;
                break;
            }
        }
        if (freeAbove) {
            for (MenuItem& other : items) {
                if (other.order >= target && other.order < *freeAbove) {
                    ++other.order;
                }
            }
        } else {
            // Fewer than `limit` items leave a free slot below the target.
            int64_t freeBelow = target - 1;
            while (freeBelow > 0 && occupied.contains(freeBelow)) {
                --freeBelow;
            }
            for (MenuItem& other : items) {
                if (other.order > freeBelow && other.order <= target) {
                    --other.order;
                }
            }
        }
    }
    MenuItem placed = item;
    placed.order = target;
    items.push_back(std::move(placed));
    return items;
}

std::vector<MenuItem> MenuItem::itemsRemoving(const QUuid& id, std::vector<MenuItem> items) {
    const auto removed = firstWithID(items, id);
    if (removed == items.end()) {
        return items;
    }
    const int64_t removedOrder = removed->order;
    items.erase(removed); // only the first: items sharing an id (a damaged store) are not lost together
    // Close up the run of occupied slots after the removed one. No slot follows the largest order.
    for (int64_t previous = removedOrder; previous != std::numeric_limits<int64_t>::max(); ++previous) {
        const int64_t next = previous + 1;
        const auto follower =
            std::find_if(items.begin(), items.end(), [&](const MenuItem& item) { return item.order == next; });
        if (follower == items.end()) {
            break;
        }
        follower->order = previous;
    }
    return items;
}

std::vector<MenuItem> MenuItem::itemsMovingToSlot(std::vector<MenuItem> items, const QUuid& id, int64_t slot) {
    const auto moving = firstWithID(items, id);
    if (moving == items.end() || moving->order == slot) {
        return items;
    }
    const auto occupant =
        std::find_if(items.begin(), items.end(), [&](const MenuItem& item) { return item.order == slot; });
    if (occupant != items.end()) {
        occupant->order = moving->order;
    }
    moving->order = slot;
    return items;
}

std::vector<MenuItem> MenuItem::itemsCompacted(std::vector<MenuItem> items) {
    // By position, not by id, so that items sharing an id each get a slot of their own too.
    std::vector<size_t> byOrder(items.size());
    std::iota(byOrder.begin(), byOrder.end(), size_t(0));
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](size_t a, size_t b) { return items[a].order < items[b].order; });
    for (size_t k = 0; k < byOrder.size(); ++k) {
        items[byOrder[k]].order = int64_t(k);
    }
    return items;
}

std::vector<QUuid> MenuItem::reorderedIDs(std::vector<QUuid> ids, const QUuid& moving, const QUuid& onto) {
    if (moving == onto) {
        return ids;
    }
    const auto fromIt = std::find(ids.begin(), ids.end(), moving);
    const auto toIt = std::find(ids.begin(), ids.end(), onto);
    if (fromIt == ids.end() || toIt == ids.end()) {
        return ids;
    }
    const bool towardsEnd = fromIt < toIt;
    ids.erase(fromIt);
    size_t position = size_t(std::find(ids.begin(), ids.end(), onto) - ids.begin());
    if (towardsEnd) {
        ++position;
    }
    ids.insert(ids.begin() + std::ptrdiff_t(std::min(position, ids.size())), moving);
    return ids;
}

} // namespace tessarune
