#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessarune {

class AppCatalog;
class AppClock;
class AppIconLoader;
class DesktopAppIndex;
class DesktopMotionSettings;
class FloatingWindowSupport;
class GlobalLibraryController;
class GlobalSettingsViewModel;
class IconFileChooser;
class InputPermissions;
class KeyRecordingHub;
class MenusController;
class RunningAppCatalog;
class ScreenLayout;
class SettingsNavigator;
struct SelectableDevice;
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
    // What the action choosers list (devices, Shortcuts, Shortcut folders, Wi-Fi networks) and the
    // icon import's file dialog. Each may be empty: its chooser then lists nothing, the import is off.
    std::function<QCoro::Task<std::vector<SelectableDevice>>()> devices{};
    std::function<QCoro::Task<QStringList>()> recipes{};
    std::function<QCoro::Task<QStringList>()> shortcutFolders{};
    std::function<QCoro::Task<QStringList>()> wifiNetworks{};
    std::shared_ptr<IconFileChooser> iconFiles{};
};

} // namespace tessarune
