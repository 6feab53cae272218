#pragma once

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

// What the macro editors need of the Settings window. Every member may be missing: a key step then
// has no recorder, an application step no chooser, and a device, Shortcut or Wi-Fi step a plain name
// field in place of its chooser.
struct MacroEditorServices {
    KeyRecordingHub* recording = nullptr;
    DesktopAppIndex* apps = nullptr; // application names
    AppCatalog* appCatalog = nullptr;
    AppIconLoader* appIcons = nullptr;

    // What the device, Shortcut and Wi-Fi choosers list, asked again on every opening
    // (DeviceChooserDropdown::provider, RecipeChooserDropdown::provider, WifiCatalog::networks).
    std::function<QCoro::Task<std::vector<SelectableDevice>>()> devices;
    std::function<QCoro::Task<QStringList>()> shortcuts;
    std::function<QCoro::Task<QStringList>()> wifiNetworks;
};

} // namespace tessarune
