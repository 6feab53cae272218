/*
 * Makes the program's stores, controllers and services, wires them together and ends them again.
 * The constructor opens the stores, hands them to their controllers, builds the services over the
 * platform layer, moves those into the action executor and registers the shared objects last. A
 * store that cannot be opened leaves its controller without one and does not stop the launch. On
 * the way out, settleEdits() waits a limited time for pending edits and reports what is left;
 * shutdown() ends the keep-awake child and the stores' threads.
 */
#include "TessaruneApp/ApplicationRoot.hpp"

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Core/Notifications/NotificationService.hpp"
#include "Core/Services/Implementations/AccessibilityService.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Core/Services/Implementations/AppLauncher.hpp"
#include "Core/Services/Implementations/CGEventPostService.hpp"
#include "Core/Services/Implementations/DeviceControlService.hpp"
#include "Core/Services/Implementations/FrontmostAppProvider.hpp"
#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Core/Services/Implementations/FrontmostCapture.hpp"
#include "Core/Services/Implementations/PasteboardTextInputService.hpp"
#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Core/Services/Implementations/ShortcutRunner.hpp"
#include "Core/Services/Implementations/SystemActionService.hpp"
#include "Core/Services/Implementations/URLOpener.hpp"
#include "Core/Services/Implementations/WifiService.hpp"
#include "Core/Services/Implementations/WindowManagementService.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Persistence/SettingsStore.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/RecentItemsStore.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"
#include "Core/Catalogs/WifiCatalog.hpp"
#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/KeyboardCapture.hpp"
#include "Platform/Linux/SessionBusJoin.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace tessarune {

namespace {

// The applications where triggers are ignored: as last published, else as the settings hold them now.
QCoro::Task<QStringList> excludedApplications(std::shared_ptr<GlobalSettingsStore> settings,
                                              std::shared_ptr<std::optional<QStringList>> published) {
    // The cell is read at each call, so a list published later takes effect without remaking the
    // executor. A published empty list is still a value: it means no exclusions and does not fall
    // back to the settings.
    if (*published) {
        co_return **published;
    }
    auto reading = settings->current();
    const GlobalSettings current = co_await reading;
    QStringList excluded;
    for (const QString& bundleID : current.excludedBundleIDs) {
        excluded.append(bundleID);
    }
    co_return excluded;
}

// Gives null and fills `failure` when there is no container. `setAside` is filled whenever a
// damaged store was put aside, even if no new one could then be opened, so both may be set at
// once.
std::shared_ptr<MenuStore> openMenuStore(std::optional<QString>& failure, QStringList& setAside) {
    MenusContainerOpening opening = MenusController::makeLiveContainerRecovering();
    if (opening.recoveredFromCorruption) {
        AppLog::data().notice(QStringLiteral(
            "[Tessarune] menus.store を退避して作り直しました (.corrupt-backup に保全)。メニューは既定から復活します。"));
        setAside = opening.backups;
    }
    if (!opening.container) {
        AppLog::data().error(QStringLiteral("[Tessarune] MenuStore container open FAILED (復旧も不可) — 新メニューモデルが使えません"));
        failure = opening.failure;
        return nullptr;
    }
    auto store = std::make_shared<MenuStore>(opening.container);
    store->prepare(); // the launch reads it first
    return store;
}

std::shared_ptr<BoardStore> openBoardStore() {
    // The exception ends here: the caller gets null and the program starts without saved boards.
    try {
        return std::make_shared<BoardStore>(BoardsController::makeLiveContainer());
    } catch (const std::exception& error) {
        AppLog::data().error(QStringLiteral("[Tessarune] BoardStore container open FAILED: ") + QString::fromUtf8(error.what()) +
                             L(" — ボードが永続化されません"));
        return nullptr;
    }
}

} // namespace

ApplicationRoot::ApplicationRoot(PlatformServices platform)
    : m_platform(std::move(platform)) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Each store made here, and the next one added, joins the executors the way out waits for.
    const SerialExecutorGroup::Collecting storesMadeHere(m_storeExecutors);
    m_preferences = std::make_shared<SettingsStore>();
    m_recentItems = std::make_shared<RecentItemsStore>(20);
    m_settings = std::make_shared<GlobalSettingsStore>(UserDefaults::standard(),
                                                       LurelStoreLocation::url(QString(GlobalSettingsStore::excludedAppsFileName)),
                                                       LurelStoreLocation::url(QString(GlobalSettingsStore::globalHotkeyFileName)));
    m_libraryStore = std::make_shared<GlobalLibraryStore>(LurelStoreLocation::url(QString(GlobalLibraryStore::fileName)));
    m_boardStore = openBoardStore();

    // Made whether or not the store opens, because the registration below dereferences it. Without
    // a store it is just not set up.
    m_menus = std::make_shared<MenusController>();
    if (std::shared_ptr<MenuStore> menuStore = openMenuStore(m_menusFailure, m_menusSetAside)) {
        m_menus->setup(std::move(menuStore));
    }
    m_boards = std::make_shared<BoardsController>();
    if (m_boardStore) {
        m_boards->setup(m_boardStore);
    }
    m_library = std::make_shared<GlobalLibraryController>();
    m_library->setup(m_libraryStore);
    // Joined within a bound: a session bus that takes the connection and never answers holds no start.
    m_notifications = std::make_shared<NotificationService>(SessionBusJoin::within(std::chrono::seconds(2)));
    // Dereferenced without a check, so the platform must supply key grabs; the same holds for the
    // applications and windows given to the two catalogues below.
    m_hotkeys = std::make_shared<GrabTableGlobalHotkeys>(*m_platform.keyGrabs);
    m_practiceGate = std::make_shared<HotkeyPracticeGate>();
    m_frontmost = std::make_shared<FrontmostAppTracker>(m_platform.windows, m_platform.applications,
                                                        m_platform.activeWindowWatch);
    m_frontmostCapture = std::make_shared<FrontmostCapture>(m_platform.windows, m_platform.applications, m_platform.clock);
    // One cell shared with the executor's provider. A new list must replace its content, not the
    // pointer, or the provider would go on reading the old cell.
    m_excludedApplications = std::make_shared<std::optional<QStringList>>();

    // Refers to the member, not to the parameter, which was moved from above.
    const PlatformServices& p = m_platform;
    ActionExecutor::Services services;
    services.cgEvent = std::make_shared<CGEventPostService>(p.keyPoster);
    services.textInput = std::make_shared<PasteboardTextInputService>(p.clipboard, p.keyPoster, p.windows, p.applications);
    m_accessibility = std::make_shared<AccessibilityService>(p.inputPermissions);
    services.accessibility = m_accessibility;
    services.appLauncher = std::make_shared<AppLauncher>(p.applications, p.windows, p.processes);
    services.urlOpener = std::make_shared<URLOpener>(p.processes, URLOpener::liveConfig());
    services.frontmost = std::make_shared<FrontmostAppProvider>(m_frontmost);
    services.windowManager = std::make_shared<WindowManagementService>(p.placement);
    // Also kept as a member, because shutdown() has to stop its child.
    m_keepAwake = std::make_shared<KeepAwakeController>(p.processes, KeepAwakeController::liveConfig());
    services.systemAction = std::make_shared<SystemActionService>(p.processes, m_keepAwake, SystemActionService::liveConfig());
    m_deviceControl = std::make_shared<DeviceControlService>(p.bluetooth, p.audio, p.clock);
    services.deviceControl = m_deviceControl;
    // One runner serves both the executor and the folder catalogue.
    m_shortcutRunner = std::make_shared<ShortcutRunner>(p.processes, p.clipboard, ShortcutRunner::liveConfig());
    m_shortcutFolders = ShortcutFolderCatalog::over(m_shortcutRunner, p.clock);
    services.shortcutRunner = m_shortcutRunner;
    // Needs no member of its own: the catalogue and the executor's services are both given it.
    auto wifi = std::make_shared<WifiService>(p.processes, WifiService::liveConfig());
    m_wifiNetworks = WifiCatalog::over(wifi);
    services.wifi = wifi;
    // Not a coroutine itself: the task it makes holds the settings store in its own frame.
    services.excludedProvider = [settings = m_settings, published = m_excludedApplications] {
        return excludedApplications(settings, published);
    };
    services.frontmostCapture = m_frontmostCapture;
    services.secureInput = p.secureInput;
    services.clock = p.clock;
    // Asked anew at each call; without a keyboard capture the answer is no.
    services.keyboardHeld = [keyboard = p.keyboardCapture] { return keyboard && keyboard->isHoldingTakenKeys(); };
    // Moves the services away, so each has to be filled in above this line.
    m_executor = std::make_shared<ActionExecutor>(std::move(services));
    m_installedApps = std::make_shared<AppCatalog>(*p.applications);
    // The program's own windows are never offered: by its process and by its desktop entry.
    const QString ownKey = QGuiApplication::desktopFileName().isEmpty() ? QStringLiteral("tessarune")
                                                                         : QGuiApplication::desktopFileName();
    m_runningApps = std::make_shared<RunningAppCatalog>(*p.windows, *p.applications, ownKey,
                                                        QCoreApplication::applicationPid());

    // Each registration is made from a dereferenced pointer, so these lines have to follow the
    // making of every object they name.
    m_preferencesShared.emplace(*m_preferences);
    m_recentItemsShared.emplace(*m_recentItems);
    m_menusShared.emplace(*m_menus);
    m_boardsShared.emplace(*m_boards);
    m_libraryShared.emplace(*m_library);
    m_notificationsShared.emplace(*m_notifications);
    m_shortcutFoldersShared.emplace(*m_shortcutFolders);
    m_wifiNetworksShared.emplace(*m_wifiNetworks);
    m_installedAppsShared.emplace(*m_installedApps);
    m_runningAppsShared.emplace(*m_runningApps);
}

ApplicationRoot::~ApplicationRoot() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // The destructor's body runs before any member is destroyed, so the executors finish while the
    // stores and controllers are still whole.
    shutdown();
    // The registrations go first (declared last), then everything in the reverse order of making.
}

// From the first call on, the settings are no longer read for exclusions, so each later change has
// to be published here too. An empty list counts as published.
void ApplicationRoot::setExcludedApplications(QStringList keys) {
    *m_excludedApplications = std::move(keys);
}

// Asks the four to settle, then polls until none is editing or the limit has passed. The result
// names those still editing and counts the failed writes.
ApplicationRoot::Settled ApplicationRoot::settleEdits(std::chrono::milliseconds limit) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Evaluated afresh at each call, since edits end while the loop below runs.
    const auto unsettled = [this] {
        QStringList names;
        if (m_menus->editing()) {
            names << QStringLiteral("menus");
        }
        if (m_boards->editing()) {
            names << QStringLiteral("boards");
        }
        if (m_library->editing()) {
            names << QStringLiteral("library");
        }
        if (m_settings->editing()) {
            names << QStringLiteral("settings");
        }
        return names;
    };
    // From here each store counts its failed writes, also those of edits that do not wait.
    const QDeadlineTimer deadline(limit);
    // All four get the same deadline, so the limit bounds the whole wait and is not granted to
    // each in turn.
    m_menus->settleWritesUntil(deadline);
    m_boards->settleWritesUntil(deadline);
    m_library->settleWritesUntil(deadline);
    m_settings->settleWritesUntil(deadline);
    // With nothing pending no loop is started, and the call returns at once.
    if (!unsettled().isEmpty()) {
        QEventLoop loop;
        QTimer check;
        check.setInterval(5);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            // Checked at each tick of about 5 ms: with a limit of 1000 ms and a last edit ending
            // after 12 ms, the loop quits at the tick near 15 ms. Even a limit of zero waits for
            // the first tick if something is pending.
            if (unsettled().isEmpty() || deadline.hasExpired()) {
                loop.quit();
            }
        });
        check.start();
        // A nested loop rather than a sleep, so that timers and queued calls on the main thread
        // still run meanwhile. Key presses and clicks are held back until later, so the user
        // cannot begin another edit during the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The names are taken again after the wait; an empty list means that all edits ended, not that
    // they were saved. Failures show only in the sum: one in the menus and two in the settings
    // give 3.
    return {unsettled(), m_menus->failedWrites() + m_boards->failedWrites() +
                             m_library->failedWrites() + m_settings->failedWrites()};
}

// The destructor calls this as well, so after an explicit call both steps run a second time and
// must bear that.
void ApplicationRoot::shutdown() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // The keep-awake child must not outlive the program.
    m_keepAwake->stop();
    // A write still on a store's thread ends, and the thread with it, before the process does,
    // whoever still holds the store: the exit handlers must not tear the libraries down under it.
    m_storeExecutors.finishAll();
}

} // namespace tessarune
