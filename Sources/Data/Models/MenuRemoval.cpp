/*
 * Strips a removed menu's id from one menu's items or from one profile, in place.
 */
#include "Data/Models/MenuRemoval.hpp"

#include <algorithm>

namespace tessarune::MenuRemoval {

bool dropItemsOpening(Menu& menu, const QUuid& removedID) {
    const auto opensRemoved = [&](const MenuItem& item) {
        const auto* open = item.action.as<Action::OpenMenu>();
        return open && open->menuID == removedID;
    };
    return std::erase_if(menu.items, opensRemoved) > 0;
}

bool forgetMenu(Profile& profile, const QUuid& removedID) {
    const bool listed = std::erase(profile.menuIDs, removedID) > 0;
    const bool wasDefault = profile.defaultMenuID == removedID;
    // The erase above has already run, so front() is a remaining menu: removing A from {A, B} with
    // default A gives B.
    if (wasDefault) {
        profile.defaultMenuID = profile.menuIDs.empty() ? std::nullopt : std::optional<QUuid>(profile.menuIDs.front());
    }
    return listed || wasDefault;
}

} // namespace tessarune::MenuRemoval
