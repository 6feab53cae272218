#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/SelectableDevice.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace tessarune {

class AppCatalog;
class AppIconLoader;
class DesktopAppIndex;
class KeyRecordingHub;

// What the action editors need of the Settings window. Every member may be missing: a key field then
// hears the window's own keys only (the inspector shows no recorder), an application field opens no
// chooser, and a macro step's device, Shortcut or Wi-Fi field is a plain name field.
struct ActionEditorServices {
    KeyRecordingHub* recording = nullptr;
    DesktopAppIndex* apps = nullptr; // application names
    AppCatalog* appCatalog = nullptr;
    AppIconLoader* appIcons = nullptr;

    // What the device, Shortcut, Wi-Fi and folder choosers list, asked again on every opening
    // (DeviceChooserDropdown::provider, RecipeChooserDropdown::provider, WifiCatalog::networks).
    std::function<QCoro::Task<std::vector<SelectableDevice>>()> devices;
    std::function<QCoro::Task<QStringList>()> shortcuts;
    std::function<QCoro::Task<QStringList>()> wifiNetworks;
    std::function<QCoro::Task<QStringList>()> shortcutFolders;
    // The menus an open-menu action may open, asked once while its editor shows.
    std::function<std::vector<Menu>()> openMenuCandidates;
};

} // namespace tessarune
