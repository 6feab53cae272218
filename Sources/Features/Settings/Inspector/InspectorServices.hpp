#pragma once

#include "Features/Settings/ActionEditors/Pickers/ChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"

#include <memory>

namespace tessarune {

class AppCatalog;
class AppClock;
class AppIconLoader;
class DesktopAppIndex;
class GlobalLibraryController;
class GlobalSettingsViewModel;
class IconFileChooser;
class KeyRecordingHub;
class MenusController;

// What the item inspector works with; its host makes it once. A missing member leaves out what needs
// it (no recorder, no application or icon picker, a chooser with an empty list), never crashes.
struct InspectorServices {
    std::shared_ptr<AppClock> clock; // the delayed commit waits on it
    GlobalLibraryController* library = nullptr;
    MenusController* menus = nullptr; // its last write error hides the saved note
    GlobalSettingsViewModel* settings = nullptr;
    DesktopAppIndex* apps = nullptr;
    AppCatalog* appCatalog = nullptr;
    AppIconLoader* appIcons = nullptr;
    KeyRecordingHub* recording = nullptr;
    std::shared_ptr<IconFileChooser> iconFiles; // the icon import's file dialog
    DeviceChooserDropdown::DevicesProvider devices;
    ChooserDropdown::NamesProvider recipes;
    ChooserDropdown::NamesProvider wifiNetworks;
    ChooserDropdown::NamesProvider shortcutFolders;
};

} // namespace tessarune
