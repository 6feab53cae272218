#pragma once

#include "TessaruneApp/PlatformServices.hpp"
#include "Utilities/RootInstance.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QStringList>

#include <qcoro/qcorotask.h>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tessarune {

class AccessibilityService;
class ActionExecutor;
class AppCatalog;
class FrontmostAppTracker;
class FrontmostCapture;
class HotkeyPracticeGate;
class BoardStore;
class BoardsController;
class DeviceControlServiceProtocol;
class GlobalLibraryController;
class GlobalLibraryStore;
class GlobalSettingsStore;
class GrabTableGlobalHotkeys;
class KeepAwakeController;
class MenusController;
class NotificationService;
class RecentItemsStore;
class RunningAppCatalog;
class SettingsStore;
class ShortcutRunnerProtocol;
class ShortcutFolderCatalog;
class WifiCatalog;

// The one place that builds the program: the platform implementations it is given, the stores, the
// controllers, the hotkeys and the action executor. It owns them for the life of the process, hands
// them to their users through constructors, publishes them to the `shared()` accessors while it
// lives, and lets them go in the reverse order of their making. Main thread only.
//
// Its parts are shared pointers so that work which suspends across seconds (start-up, macros, device
// waits) can hold what it uses in its own frame.
class ApplicationRoot {
public:
    // Opens the stores in the program's data folder. Throws StoreLocationError when that folder
    // cannot be made; a database that cannot be opened leaves its controller without a store (logged).
    explicit ApplicationRoot(PlatformServices platform);
    ~ApplicationRoot();
    ApplicationRoot(const ApplicationRoot&) = delete;
    ApplicationRoot& operator=(const ApplicationRoot&) = delete;

    // Ends what must not outlive the program (the keep-awake child), and lets every store it made
    // finish the work already handed over and end its thread, whoever still holds the store (a task
    // that will never resume); also done by the destructor.
    void shutdown();
    // How many of the serial executors it made (the stores') hold a worker thread now.
    int workingStoreExecutors() const { return m_storeExecutors.working(); }
    // How the edits settled: the stores whose edits were still under way at the end, and each write
    // that failed since its store's last good one, before the quit too (its store, its label and the
    // names of what it held). Settled when both are empty.
    struct Settled {
        QStringList unsettled;
        QStringList failedWrites;
    };
    // After the event loop has ended, lets the edits under way, and those waiting for their turn,
    // reach their stores: nothing else would resume them. Bounded by `limit`, which each write may
    // wait out for a store another program holds.
    Settled settleEdits(std::chrono::milliseconds limit);

    const PlatformServices& platform() const { return m_platform; }
    MenusController& menus() { return *m_menus; }
    BoardsController& boards() { return *m_boards; }
    GlobalLibraryController& library() { return *m_library; }
    GlobalSettingsStore& settings() { return *m_settings; }
    const std::shared_ptr<GlobalSettingsStore>& settingsStore() const { return m_settings; }
    SettingsStore& preferences() { return *m_preferences; }
    RecentItemsStore& recentItems() { return *m_recentItems; }
    NotificationService& notifications() { return *m_notifications; }
    GrabTableGlobalHotkeys& hotkeys() { return *m_hotkeys; }
    ActionExecutor& executor() { return *m_executor; }
    // The application in front, held in memory between changes of the active window.
    FrontmostAppTracker& frontmost() { return *m_frontmost; }
    FrontmostCapture& frontmostCapture() { return *m_frontmostCapture; }
    // Where the first-run hotkey practice takes its combination from the triggers.
    HotkeyPracticeGate& practiceGate() { return *m_practiceGate; }
    // The excluded applications as last published by the settings: the executor checks them on every
    // action without a trip to the settings thread.
    void setExcludedApplications(QStringList keys);
    AccessibilityService& accessibility() { return *m_accessibility; }
    // Null when the boards cannot be opened.
    const std::shared_ptr<BoardStore>& boardStore() const { return m_boardStore; }
    // Why the menus cannot be opened; absent when they opened.
    const std::optional<QString>& menusFailure() const { return m_menusFailure; }
    // Where the damaged menu store files went when the store was made anew at this launch.
    const QStringList& menusSetAside() const { return m_menusSetAside; }
    KeepAwakeController& keepAwake() { return *m_keepAwake; }
    // The services the actions use, shared with the Settings choosers that list what they can reach.
    const std::shared_ptr<DeviceControlServiceProtocol>& deviceControl() const { return m_deviceControl; }
    const std::shared_ptr<ShortcutRunnerProtocol>& shortcutRunner() const { return m_shortcutRunner; }
    const std::shared_ptr<ShortcutFolderCatalog>& shortcutFolderCatalog() const { return m_shortcutFolders; }
    const std::shared_ptr<WifiCatalog>& wifiCatalog() const { return m_wifiNetworks; }
    // The installed and the running applications every application chooser lists.
    AppCatalog& installedApps() { return *m_installedApps; }
    RunningAppCatalog& runningApps() { return *m_runningApps; }

private:
    // Every serial executor made while the root builds the program: the stores' threads. First, so
    // that it outlasts them.
    SerialExecutorGroup m_storeExecutors;
    // Declared in the order of making; members go in reverse.
    PlatformServices m_platform;
    std::shared_ptr<SettingsStore> m_preferences;
    std::shared_ptr<RecentItemsStore> m_recentItems;
    std::shared_ptr<GlobalSettingsStore> m_settings;
    std::shared_ptr<GlobalLibraryStore> m_libraryStore;
    std::shared_ptr<BoardStore> m_boardStore; // null when the boards cannot be opened
    std::optional<QString> m_menusFailure;
    QStringList m_menusSetAside;
    std::shared_ptr<MenusController> m_menus;
    std::shared_ptr<BoardsController> m_boards;
    std::shared_ptr<GlobalLibraryController> m_library;
    std::shared_ptr<NotificationService> m_notifications;
    std::shared_ptr<GrabTableGlobalHotkeys> m_hotkeys;
    std::shared_ptr<HotkeyPracticeGate> m_practiceGate;
    std::shared_ptr<FrontmostAppTracker> m_frontmost;
    std::shared_ptr<FrontmostCapture> m_frontmostCapture;
    // Empty until the settings first publish them; until then the executor reads the store.
    std::shared_ptr<std::optional<QStringList>> m_excludedApplications;
    std::shared_ptr<KeepAwakeController> m_keepAwake;
    std::shared_ptr<DeviceControlServiceProtocol> m_deviceControl;
    std::shared_ptr<ShortcutRunnerProtocol> m_shortcutRunner;
    std::shared_ptr<ShortcutFolderCatalog> m_shortcutFolders;
    std::shared_ptr<WifiCatalog> m_wifiNetworks;
    std::shared_ptr<AppCatalog> m_installedApps;
    std::shared_ptr<RunningAppCatalog> m_runningApps;
    std::shared_ptr<AccessibilityService> m_accessibility;
    std::shared_ptr<ActionExecutor> m_executor;

    // Last: the accessors stop answering before anything above goes.
    std::optional<RootInstance<SettingsStore>::Registration> m_preferencesShared;
    std::optional<RootInstance<RecentItemsStore>::Registration> m_recentItemsShared;
    std::optional<RootInstance<MenusController>::Registration> m_menusShared;
    std::optional<RootInstance<BoardsController>::Registration> m_boardsShared;
    std::optional<RootInstance<GlobalLibraryController>::Registration> m_libraryShared;
    std::optional<RootInstance<NotificationService>::Registration> m_notificationsShared;
    std::optional<RootInstance<ShortcutFolderCatalog>::Registration> m_shortcutFoldersShared;
    std::optional<RootInstance<WifiCatalog>::Registration> m_wifiNetworksShared;
    std::optional<RootInstance<AppCatalog>::Registration> m_installedAppsShared;
    std::optional<RootInstance<RunningAppCatalog>::Registration> m_runningAppsShared;
};

} // namespace tessarune
