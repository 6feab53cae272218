#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Utilities/UserDefaults.hpp"

#include <vector>

namespace tessarune {

// Recently chosen item icons, newest first, kept in user defaults under "lurel.recentIcons.v1" as the
// bytes of a JSON array of icons. Main thread; no operation reports a failure.
class RecentIconsStore {
public:
    RecentIconsStore() = delete;

    static constexpr int maxCount = 16;
    static constexpr const char* key = "lurel.recentIcons.v1";

    // The stored list as it is; nothing stored, or anything unreadable, gives an empty list.
    static std::vector<LurelIcon> load(const UserDefaults& defaults = UserDefaults::standard());
    // Puts the icon first (once) and writes the list back, cut to maxCount.
    static void record(const LurelIcon& icon, UserDefaults defaults = UserDefaults::standard());
    // The list without any copy of the icon, the icon in front, cut to `max` (a negative max is 0).
    static std::vector<LurelIcon> merged(const std::vector<LurelIcon>& list, const LurelIcon& icon, int max);
};

} // namespace tessarune
