#include "TessaruneApp/TessaruneShell.hpp"

#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Features/Settings/ActionEditors/Pickers/DeviceChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Pickers/RecipeChooserDropdown.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"
#include "Core/Catalogs/WifiCatalog.hpp"

#include "Core/Notifications/NotificationService.hpp"
#include "Core/Services/Implementations/AccessibilityService.hpp"
#include "Core/Services/Implementations/ActionExecutor.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Core/Services/Implementations/URLOpener.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/MemoryRelief.hpp"
#include "Features/Settings/Shared/SettingsNavigator.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/WindowSystem.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "TessaruneApp/RuntimeWiring.hpp"
#include "TessaruneApp/SelfTests.hpp"
#include "TessaruneApp/StartupSequence.hpp"
#include "TessaruneApp/WindowShortcuts.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/WorkersEnded.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>


namespace tessarune {

namespace {
constexpr int pooledThreadExpiryMs = 2000;

// Marks the end of the first frame that paints `widget`, then goes.
class FirstPaintMark : public QObject {
public:
    FirstPaintMark(QWidget* widget, const char* name)
        : QObject(widget)
        , m_name(name) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the rest of the frame is painted and flushed first.
            QTimer::singleShot(0, [name = m_name] { TimingMarks::mark(name); });
            deleteLater();
        }
        return false;
    }

private:
    const char* m_name;
};
} // namespace

TessaruneShell::TessaruneShell(ApplicationRoot& root, Parts parts, QObject* parent)
    : QObject(parent)
    , m_root(root)
    , m_parts(std::move(parts))
    , m_navigator(std::make_unique<SettingsNavigator>()) {
    // Icon and glyph loads come in bursts (a window opening); their pooled threads need not wait the
    // default half minute for more.
    QThreadPool::globalInstance()->setExpiryTimeout(pooledThreadExpiryMs);
    const PlatformServices& platform = root.platform();
    std::shared_ptr<WindowSystem> windows = platform.windows;
    std::shared_ptr<DesktopAppIndex> apps = platform.applications;

    m_policy = std::make_unique<ActivationPolicy>(
        m_windowBridge, [windows](quint64 id) { return windows->activate(id); });

    m_failures = std::make_unique<ActionFailures>(ActionFailures::Environment{
        *m_parts.alerts, root.notifications(), root.accessibility(), *platform.clock});

    auto execute = [&root](Action action, std::optional<CapturedTarget> target) {
        return root.executor().execute(std::move(action), std::move(target));
    };
    m_wiring = std::make_unique<RuntimeWiring>(RuntimeWiring::Environment{
        *m_parts.runtime, root.menus(), root.boards(), m_settingsBridge, m_windowBridge, *m_failures,
        execute, [this] { m_policy->activate(); },
        [this](std::optional<QString> bundleID) { m_navigator->requestEdit(std::move(bundleID)); }});
    // A recorder takes the bound keys; the bound clicks wait with it.
    m_parts.runtime->mouseTriggersHeldBack = [this] { return m_keyRecording && m_keyRecording->isAnyRecording(); };
    connect(m_wiring.get(), &RuntimeWiring::excludedAppsChanged, this,
            [&root](const QStringList& appKeys) { root.setExcludedApplications(appKeys); });

    // The view model reads the stored global settings as it is made. What every read and every
    // stored edit leaves reaches the runtime through the bridge; the hotkey is not passed on.
    m_viewModel = std::make_unique<GlobalSettingsViewModel>(root.settingsStore());
    AppRuntimeBridge* bridge = &m_settingsBridge;
    m_viewModel->settingsDidChange = [bridge](std::optional<KeyCombo>, GlobalSettings::TriggerMode mode) {
        bridge->notifyTriggerModeChanged(mode);
    };
    m_viewModel->longPressDurationDidChange = [bridge](int64_t ms) { bridge->notifyLongPressDurationChanged(ms); };
    m_viewModel->ringAppearanceDidChange = [bridge](const RingAppearance& appearance) {
        bridge->notifyRingAppearanceChanged(appearance);
    };
    m_viewModel->excludedAppsDidChange = [bridge](const std::vector<QString>& ids) {
        bridge->notifyExcludedAppsChanged(ids);
    };
    // A channel that cannot check gets no callback, so About says so in place of the button.
    if (m_parts.updates && m_parts.updates->checks()) {
        UpdateChannel* updates = m_parts.updates.get();
        m_viewModel->onCheckForUpdates = [this, updates] {
            startDetached(this, updates->checkForUpdates(), QStringLiteral("The update check"));
        };
    }

    m_selfTests = std::make_unique<SelfTests>(SelfTests::Environment{
        *windows, *apps, *platform.clock, execute, root.boards(), root.boardStore() != nullptr, *m_parts.runtime,
        [] {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QCursor::setPos(screen, screen->geometry().center());
            }
        },
        m_parts.writeLine});

    connect(&m_windowBridge, &AppWindowBridge::settingsOpenCountChanged, this, [this](qint64, qint64 count) {
        if (count > 0) {
            SettingsWindow& window = settingsWindow();
            if (TimingMarks::enabled() && !window.isVisible()) {
                new FirstPaintMark(window.rootArea(), "settings painted");
            }
            window.present();
            TimingMarks::mark("settings presented");
        }
    });

    // The stores' worker threads end a moment after their last job (the boards read at start, an
    // edit saved): what that work ran is handed back once the last has ended, unless Settings is open
    // and still drawing, and never under an open ring (nor before the ring's warm-up has painted).
    setWhenAllWorkersEnded([self = QPointer<TessaruneShell>(this)] {
        if (self && !self->m_settingsWindow) {
            self->m_parts.runtime->whenWarmedUp([self] {
                if (self && !self->m_settingsWindow) {
                    giveBackIdleMemory();
                }
            });
        }
    });

    // Ctrl+, and Ctrl+Q in any window of the program.
    m_shortcuts = std::make_unique<WindowShortcuts>([this] { m_windowBridge.requestSettings(); },
                                                    [this] { emit quitRequested(QStringLiteral("Quit from a window (Ctrl+Q)")); });
}

TessaruneShell::~TessaruneShell() {
    setWhenAllWorkersEnded({});
    endSettingsWindow(); // before the recorders' hub and the model it uses
    // The observers hold this shell's wiring weakly; empty them before it goes.
    m_settingsBridge.reset();
}

SettingsWindow& TessaruneShell::settingsWindow() {
    if (!m_settingsWindow) {
        TimingMarks::mark("settings asked");
        const PlatformServices& platform = m_root.platform();
        if (!m_urlOpener) {
            m_urlOpener = std::make_shared<URLOpener>(platform.processes, URLOpener::liveConfig());
        }
        if (!m_keyRecording) {
            m_keyRecording = std::make_unique<KeyRecordingHub>(platform.keyboardCapture.get(), &m_root.hotkeys());
        }
        SettingsEnvironment environment{.menus = m_root.menus(),
                                        .library = m_root.library(),
                                        .settings = *m_viewModel,
                                        .navigator = *m_navigator,
                                        .runningApps = m_root.runningApps(),
                                        .installedApps = m_root.installedApps(),
                                        .appIcons = AppIconLoader::shared(),
                                        .applications = *platform.applications,
                                        .permissions = platform.inputPermissions,
                                        .urlOpener = m_urlOpener,
                                        .motion = platform.motion,
                                        .screens = platform.screens,
                                        .floatingWindows = platform.floatingWindows,
                                        .relaunch = m_parts.relaunch,
                                        .clock = platform.clock.get()};
        // The choosers list through the services the actions run with. Not coroutines themselves:
        // each listing copies what it needs before it first waits.
        environment.choosers = {
            .recording = m_keyRecording.get(),
            .iconFiles = std::make_shared<DialogIconFileChooser>(),
            .devices = DeviceChooserDropdown::provider(m_root.deviceControl()),
            .recipes = RecipeChooserDropdown::provider(m_root.shortcutRunner()),
            .wifiNetworks = [wifi = m_root.wifiCatalog()] { return wifi->networks(); },
            .shortcutFolders = [folders = m_root.shortcutFolderCatalog()] { return folders->folders(); }};
        if (!m_settingsModel) {
            m_settingsModel = std::make_unique<SettingsWindowModel>(
                SettingsWindowModel::Environment{m_root.menus(), m_root.library(), *m_viewModel, *m_navigator});
        }
        // Closed, the window and its panes go: the program waits in the background without them.
        m_settingsWindow = new SettingsWindow(std::move(environment), *m_settingsModel);
        TimingMarks::mark("settings made");
        m_settingsWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_settingsWindow, &QObject::destroyed, this, [] {
            // Hand what the window's widgets, pixmaps and fonts used back to the system.
            QTimer::singleShot(0, [] { giveBackViewMemory(); });
        });
    }
    return *m_settingsWindow;
}

SettingsWindow* TessaruneShell::existingSettingsWindow() const { return m_settingsWindow.data(); }

void TessaruneShell::endSettingsWindow() {
    delete m_settingsWindow.data();
}

void TessaruneShell::stopInputs() {
    m_inputsStopped = true;
    m_parts.runtime->stop();
    m_reopen.reset();
}

bool TessaruneShell::listenForReopen(const QString& lockPath) {
    if (m_inputsStopped) {
        return false;
    }
    m_reopen = std::make_unique<ReopenChannel>(lockPath);
    connect(m_reopen.get(), &ReopenChannel::reopenRequested, this, &TessaruneShell::reopen);
    return m_reopen->listen();
}

void TessaruneShell::reopen() {
    const bool visible = m_policy->hasVisibleTitledWindow();
    m_policy->shouldHandleReopen(visible);
    if (visible) {
        m_policy->activate();
    }
}

QCoro::Task<std::optional<int>> TessaruneShell::start(QStringList arguments) {
    if (m_parts.updates) {
        startDetached(this, m_parts.updates->setAutoCheck(true), QStringLiteral("Switching automatic update checks on"));
    }
    ApplicationRoot& root = m_root;
    const PlatformServices& platform = root.platform();
    StartupSequence::Environment environment{
        std::move(arguments),
        root.menus(),
        root.boards(),
        root.library(),
        root.settings(),
        std::shared_ptr<BoardStoring>(root.boardStore()),
        root.menusFailure(),
        *platform.applications,
        *platform.defaultBrowser,
        *m_parts.runtime,
        *m_wiring,
        *m_parts.onboarding,
        root.notifications(),
        *m_parts.alerts,
        [this] { m_policy->start(); },
        [this] { m_policy->activate(); },
        [this](SelfTestChoice choice) { return m_selfTests->run(choice); },
        root.menusSetAside(),
        platform.startDesktopTools,
        // Reading the boards and seeding ran the store code again after the warm-up's hand-back;
        // like that one, it waits while a ring is open.
        [runtime = QPointer<RingRuntime>(m_parts.runtime.get())] {
            if (runtime) {
                runtime->whenWarmedUp([] { giveBackIdleMemory(); });
            }
        },
        [self = QPointer<TessaruneShell>(this)] { return !self || self->m_inputsStopped; }};
    auto running = StartupSequence::run(std::move(environment));
    const std::optional<int> status = co_await running;
    co_return status;
}

} // namespace tessarune
