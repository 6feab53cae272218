#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Profile.hpp"

#include <QUuid>

namespace tessarune::MenuRemoval {

// What removing a menu does to the records that name it, the same in the store and in a snapshot.

// Drops the items that open the removed menu; the others keep their order. True when any went.
bool dropItemsOpening(Menu& menu, const QUuid& removedID);
// Takes the removed menu off the profile's list; a profile that opened it by default opens its first
// remaining menu. True when the profile changed.
bool forgetMenu(Profile& profile, const QUuid& removedID);

} // namespace tessarune::MenuRemoval
