#pragma once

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
class KeyRecordingHub;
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
    // The profile editor: the clock of its copy toast and the recorders' shared hub. Either may be
    // null: a live clock, and a hub that hears only the window's own keys, stand in.
    AppClock* clock = nullptr;
    KeyRecordingHub* keyRecording = nullptr;
};

} // namespace tessarune
