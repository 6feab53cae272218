#pragma once

#include "Utilities/NameOrder.hpp"

#include <algorithm>
#include <vector>

namespace tessarune {

// Puts `record` where a store that lists records by name (as file names are listed) has it: in place
// when it keeps its name, else after the records whose names do not sort after it, as a newly saved
// row comes. True when the list changed.
template <class Record>
bool upsertInNameOrder(std::vector<Record>& list, Record record) {
    const auto same = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id() == record.id(); });
    if (same != list.end()) {
        if (*same == record) {
            return false;
        }
        if (same->name == record.name) {
            *same = std::move(record);
            return true;
        }
        list.erase(same);
    }
    const NameOrder order;
    const auto place = std::upper_bound(list.begin(), list.end(), record.name,
                                        [&](const auto& name, const Record& r) { return order(name, r.name); });
    list.insert(place, std::move(record));
    return true;
}

} // namespace tessarune
