#pragma once

#include "Data/Models/Menu.hpp"
#include "Features/Settings/Shared/ChooserServices.hpp"

#include <functional>
#include <vector>

namespace tessarune {

// What the action editors need of the Settings window: the choosers' services (the inspector shows
// no recorder without a hub), and the open-menu picker's menus. Every member may be missing.
struct ActionEditorServices : ChooserServices {
    // The menus an open-menu action may open, asked once while its editor shows.
    std::function<std::vector<Menu>()> openMenuCandidates;
};

} // namespace tessarune
