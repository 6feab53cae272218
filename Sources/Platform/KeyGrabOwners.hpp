#pragma once

#include "Platform/GlobalKeyGrabs.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace tessarune {

// Who of this program uses which combination: at most one ordinary user and one that takes
// precedence. The one taking precedence receives the events; the other waits for it to end.
template <typename Combination>
class KeyGrabOwners {
public:
    struct Entry {
        Combination combination;
        bool takesPrecedence = false;
    };

    // False when a user of the same kind holds the combination already.
    bool canAdd(const Combination& combination, bool takesPrecedence) const {
        return std::none_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
            return entry.second.combination == combination && entry.second.takesPrecedence == takesPrecedence;
        });
    }
    // Whether the combination had no user before (so the display grab must be made).
    bool add(KeyGrabId id, const Combination& combination, bool takesPrecedence) {
        const bool first = !hasUsers(combination);
        m_entries.emplace(id, Entry{combination, takesPrecedence});
        return first;
    }
    // The removed entry, if there was one.
    std::optional<Entry> remove(KeyGrabId id) {
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) {
            return std::nullopt;
        }
        Entry removed = found->second;
        m_entries.erase(found);
        return removed;
    }
    bool contains(KeyGrabId id) const { return m_entries.contains(id); }
    bool hasUsers(const Combination& combination) const {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const auto& entry) { return entry.second.combination == combination; });
    }
    // The user that receives the combination's events.
    std::optional<KeyGrabId> owner(const Combination& combination) const {
        std::optional<KeyGrabId> ordinary;
        for (const auto& [id, entry] : m_entries) {
            if (entry.combination == combination) {
                if (entry.takesPrecedence) {
                    return id;
                }
                ordinary = id;
            }
        }
        return ordinary;
    }
    // One entry per combination in use.
    std::vector<Combination> combinations() const {
        std::vector<Combination> result;
        for (const auto& [id, entry] : m_entries) {
            if (std::find(result.begin(), result.end(), entry.combination) == result.end()) {
                result.push_back(entry.combination);
            }
        }
        return result;
    }
    std::vector<KeyGrabId> ids() const {
        std::vector<KeyGrabId> result;
        for (const auto& [id, entry] : m_entries) {
            result.push_back(id);
        }
        return result;
    }
    bool empty() const { return m_entries.empty(); }

private:
    std::map<KeyGrabId, Entry> m_entries;
};

} // namespace tessarune
