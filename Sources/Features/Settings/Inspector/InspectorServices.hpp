#pragma once

#include "Features/Settings/Shared/ChooserServices.hpp"

#include <memory>

namespace tessarune {

class AppClock;
class GlobalLibraryController;
class GlobalSettingsViewModel;
class MenusController;

// What the item inspector works with: the choosers' services and the stores; its host makes it once.
// A missing member leaves out what needs it (no recorder, no application or icon picker, a chooser
// with an empty list), never crashes.
struct InspectorServices : ChooserServices {
    std::shared_ptr<AppClock> clock; // the delayed commit waits on it
    GlobalLibraryController* library = nullptr;
    MenusController* menus = nullptr; // its last write error hides the saved note
    GlobalSettingsViewModel* settings = nullptr;
};

} // namespace tessarune
