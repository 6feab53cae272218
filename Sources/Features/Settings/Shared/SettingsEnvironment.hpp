#pragma once

#include "Features/Settings/Shared/ChooserServices.hpp"

#include <functional>
#include <memory>

namespace tessarune {

class AppCatalog;
class AppClock;
class AppIconLoader;
class DesktopAppIndex;
class DesktopMotionSettings;
class FloatingWindowSupport;
class GlobalLibraryController;
class GlobalSettingsViewModel;
class InputPermissions;
class MenusController;
class RunningAppCatalog;
class ScreenLayout;
class SettingsNavigator;
class URLOpenerProtocol;

// What the Settings window and its panes work with; the application makes it once.
struct SettingsEnvironment {
    MenusController& menus;
    GlobalLibraryController& library;
    GlobalSettingsViewModel& settings;
    SettingsNavigator& navigator;
    RunningAppCatalog& runningApps;
    AppCatalog& installedApps;
    AppIconLoader& appIcons;
    DesktopAppIndex& applications;
    std::shared_ptr<InputPermissions> permissions;
    std::shared_ptr<URLOpenerProtocol> urlOpener;
    // May be null: motion is then never reduced.
    std::shared_ptr<DesktopMotionSettings> motion;
    // The appearance pane's preview floats on the screen under the pointer.
    std::shared_ptr<ScreenLayout> screens;
    // May be null: the preview then keeps the window manager's defaults.
    std::shared_ptr<FloatingWindowSupport> floatingWindows;
    // Starts a new copy of the program and ends this one (the permissions pane offers it).
    std::function<void()> relaunch;
    // The clock of the profile editor's copy toast; null: a live clock stands in.
    AppClock* clock = nullptr;
    // The recorders' shared hub (null: a hub that hears only the window's own keys stands in), what
    // the action choosers list and the icon import's file dialog. Its applications, catalog and icons
    // are the ones above: editorChoosers() fills them in.
    ChooserServices choosers{};

    // What the editors' choosers work with.
    ChooserServices editorChoosers() const {
        ChooserServices services = choosers;
        services.apps = &applications;
        services.appCatalog = &installedApps;
        services.appIcons = &appIcons;
        return services;
    }
};

} // namespace tessarune
