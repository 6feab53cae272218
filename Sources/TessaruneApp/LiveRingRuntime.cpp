#include "TessaruneApp/LiveRingRuntime.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Core/Services/Implementations/AppIdentity.hpp"
#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Data/Models/Board.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/LurelTriggerCoordinator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"
#include "Platform/ActiveWindowWatch.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Platform/FloatingWindowSupport.hpp"
#include "Platform/GlobalMouseMonitor.hpp"
#include "Platform/KeyboardCapture.hpp"
#include "Platform/ScreenLayout.hpp"
#include "Platform/WindowSystem.hpp"
#include "TessaruneApp/AccessibilityBrowserScriptRunner.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/BrowserWindowNotes.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QGuiApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace tessarune {

namespace {

// Menus painted off screen at start-up beyond the empty ring: the ones a trigger opens, up to this
// many, so that the icons of the menus opened most are decoded before the first open.
constexpr size_t prewarmMenuLimit = 24;

// The services hold raw pointers into the platform and the root, which must therefore outlive the
// panel. The icon store is the exception: the closure that uses it owns it.
FloatingLurelPanelServices panelServices(ApplicationRoot& root) {
    const PlatformServices& platform = root.platform();
    FloatingLurelPanelServices services;
    services.keyboard = platform.keyboardCapture.get();
    services.keyState = platform.keyState.get();
    services.screens = platform.screens.get();
    services.mouse = platform.mouseMonitor.get();
    services.window = platform.floatingWindows.get();
    // The reading the trigger was decided on: held in memory since the last change of the window in front.
    FrontmostAppTracker* frontmost = &root.frontmost();
    services.captureFrontmost = [frontmost] { return frontmost->current().target; };
    ShortcutFolderCatalog* folders = root.shortcutFolderCatalog().get();
    services.shortcutRecipes = [folders](QString folder) { return folders->recipes(std::move(folder)); };
    auto icons = std::make_shared<SVGIconStore>();
    services.iconFiles = [icons](const LurelIcon& icon) { return icons->url(icon); };
    services.apps = platform.applications.get();
    services.motion = platform.motion.get();
    services.clock = platform.clock.get();
    services.screenSaver = platform.screenSaver.get();
    return services;
}

TriggerSources triggerSources(ApplicationRoot& root) {
    const PlatformServices& platform = root.platform();
    TriggerSources sources;
    sources.keyGrabs = platform.keyGrabs.get();
    sources.mouseMonitor = platform.mouseMonitor.get();
    sources.permissions = platform.inputPermissions.get();
    FrontmostAppTracker* frontmost = &root.frontmost();
    sources.frontmost = [frontmost] { return frontmost->current(); };
    sources.practiceGate = &root.practiceGate();
    // The position comes in device coordinates while topLevelAt expects logical ones, so it is
    // converted first; without a screen layout it is used as it stands. The closure shares
    // ownership of the layout, so it does not depend on the platform struct still holding it.
    sources.ownWindowAt = [screens = platform.screens](QPoint position) {
        const QPoint logical = screens ? ScreenLayout::logicalFromDevice(position, screens->screens()) : position;
        return QGuiApplication::topLevelAt(logical) != nullptr;
    };
    return sources;
}

using CoordinatorBoard = LurelTriggerCoordinator::Board;

// A frame that never comes (a display that never exposes the panel) holds start-up's later work
// back this long at most.
constexpr int frameWaitLimitMs = 2000;

// Calls `drawn` once, on the loop's turn after `widget` first paints on its window (the frame is
// flushed by then); a painting into a pixmap does not count.
class FirstPaintWatch : public QObject {
public:
    // The watch is a child of the widget. A widget destroyed before it paints takes the watch
    // along, and `drawn` is then not called.
    FirstPaintWatch(QWidget* widget, std::function<void()> drawn)
        : QObject(widget)
        , m_drawn(std::move(drawn)) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QWidget*>(watched)->isVisible()) {
            // The filter goes first, so that a second paint cannot arrive here after the callback
            // has been moved out. The widget is the timer's context, which drops the call if the
            // widget dies before the next turn. The watch is inside its own method, hence
            // deleteLater instead of delete.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(m_drawn));
            deleteLater();
        }
        // False lets the event go on to the widget, which still has to paint itself.
        return false;
    }

private:
    std::function<void()> m_drawn;
};

// The name the desktop gives the application, else the key's own readable form.
QString appDisplayName(const QString& appKey, DesktopAppIndex* apps) {
    if (apps != nullptr && !appKey.isEmpty()) {
        // An application the index does not know, or one whose entry has an empty name, falls
        // through to the name made from the key.
        if (const std::optional<DesktopEntry> entry = apps->entry(appKey); entry && !entry->name.isEmpty()) {
            return entry->name;
        }
    }
    return AppIdentity::displayName(appKey);
}

// These look-ups are free functions because a coroutine's frame keeps copies of its parameters.
// The captures of a lambda that is itself a coroutine stay in the lambda object, which may be gone
// when the coroutine resumes.
QCoro::Task<std::optional<QString>> frontmostKey(FrontmostAppTracker* frontmost) {
    co_return frontmost->current().appKey;
}

QCoro::Task<std::optional<QString>> frontmostName(FrontmostAppTracker* frontmost,
                                                  std::shared_ptr<DesktopAppIndex> apps) {
    const std::optional<QString> key = frontmost->current().appKey;
    co_return key ? std::optional<QString>(appDisplayName(*key, apps.get())) : std::nullopt;
}

QCoro::Task<std::optional<CoordinatorBoard>> frontmostBoard(FrontmostAppTracker* frontmost, BoardsController* boards) {
    // No application in front and an application without a board both answer nullopt, so the
    // caller cannot tell them apart.
    const std::optional<QString> key = frontmost->current().appKey;
    const std::optional<Board> board = key ? boards->board(key) : std::nullopt;
    co_return board ? std::optional<CoordinatorBoard>(CoordinatorBoard{board->items, board->name}) : std::nullopt;
}

QCoro::Task<std::optional<CoordinatorBoard>> newBoardForFrontmost(FrontmostAppTracker* frontmost,
                                                                  BoardsController* boards,
                                                                  std::shared_ptr<DesktopAppIndex> apps) {
    // The key is copied before the suspension below. The board is therefore made for the
    // application that was in front when the request began, even if another one comes forward
    // while the board is being added.
    const std::optional<QString> key = frontmost->current().appKey;
    if (!key) {
        co_return std::nullopt;
    }
    auto adding = boards->addAppBoard(*key, appDisplayName(*key, apps.get()), std::nullopt);
    const std::optional<Board> board = co_await adding;
    co_return board ? std::optional<CoordinatorBoard>(CoordinatorBoard{board->items, board->name}) : std::nullopt;
}

} // namespace

// Stands in for the panel until a ring is shown: hidden, nothing captured, nothing to close.
class LiveRingRuntime::PanelOnDemand final : public LurelPanelControlling {
public:
    explicit PanelOnDemand(LiveRingRuntime& runtime)
        : m_runtime(runtime) {}

    // The queries look through made() and so do not create the panel: before the first show the
    // answers are false and nullopt.
    bool isVisible() const override { return made() && made()->isVisible(); }
    std::optional<CapturedTarget> capturedTarget() const override {
        return made() ? made()->capturedTarget() : std::nullopt;
    }
    // This call and show() go through the runtime's panel(), which makes the real panel when there
    // is none. A trigger that arrives before the warm-up therefore still opens its ring.
    void showMenu(ShowMenuRequest request) override { m_runtime.panel().showMenu(std::move(request)); }
    void show(std::vector<MenuItem> items, QString currentMode, int longPressDurationMS,
              RingAppearance ringAppearance) override {
        m_runtime.panel().show(std::move(items), std::move(currentMode), longPressDurationMS, std::move(ringAppearance));
    }
    // From here on, a call that finds no panel is dropped, since there is no ring it could change
    // or close.
    void update(std::vector<MenuItem> items, QString currentMode) override {
        if (FloatingLurelPanelController* panel = made()) {
            panel->update(std::move(items), std::move(currentMode));
        }
    }
    void reroot(SharedMenu to, SubmenuResolver resolveSubmenu, QString currentMode, std::optional<QString> coreText,
                std::optional<QString> coreIconBundleID) override {
        if (FloatingLurelPanelController* panel = made()) {
            panel->reroot(std::move(to), std::move(resolveSubmenu), std::move(currentMode), std::move(coreText),
                          std::move(coreIconBundleID));
        }
    }
    void hide() override {
        if (FloatingLurelPanelController* panel = made()) {
            panel->hide();
        }
    }
    void hideImmediately() override {
        if (FloatingLurelPanelController* panel = made()) {
            panel->hideImmediately();
        }
    }
    void handleRelease() override {
        if (FloatingLurelPanelController* panel = made()) {
            panel->handleRelease();
        }
    }

private:
    // Asked afresh on each call and not stored, because the panel appears after this object and is
    // destroyed before it.
    FloatingLurelPanelController* made() const { return m_runtime.m_panel.get(); }

    LiveRingRuntime& m_runtime;
};

LiveRingRuntime::LiveRingRuntime(ApplicationRoot& root)
    : m_root(root),
      m_panelOnDemand(std::make_unique<PanelOnDemand>(*this)),
      m_registry(std::make_unique<TriggerRegistry>(*m_panelOnDemand, triggerSources(root),
                                                   FrontmostMenuResolver(root.menus(), m_sites))),
      m_coordinator(std::make_unique<LurelTriggerCoordinator>(*m_panelOnDemand, root.platform().mouseMonitor.get())) {
    installForwarders();
    // The older board path gets its look-ups and its feeds but is never started: the registry opens
    // every ring.
    installCoordinatorResolvers();
    // The script runner is handed to a static setter and not kept in this object. With weak
    // pointers it does not hold the window system or the application index alive, and once either
    // has gone it is given an empty process list.
    const std::weak_ptr<WindowSystem> windows = root.platform().windows;
    const std::weak_ptr<DesktopAppIndex> apps = root.platform().applications;
    BrowserDomainReader::setScriptRunner(std::make_shared<AccessibilityBrowserScriptRunner>(
        nullptr, [windows, apps](const QString& script) {
            const std::shared_ptr<WindowSystem> windowSystem = windows.lock();
            const std::shared_ptr<DesktopAppIndex> index = apps.lock();
            return windowSystem && index ? AccessibilityBrowserScriptRunner::processesOf(script, *windowSystem, *index)
                                         : std::vector<std::uint32_t>{};
        }));
    // The registry is the receiver, so the connection ends by itself when the destructor resets
    // it.
    QObject::connect(&root.frontmost(), &FrontmostAppTracker::changed, m_registry.get(),
                     &TriggerRegistry::frontmostChanged);
    // Decided once, here: the notes are made only if the watch is already running when this object
    // is built. The closure reads the application in front each time it is asked, so it follows
    // later changes.
    if (const std::shared_ptr<ActiveWindowWatch>& watch = root.platform().activeWindowWatch; watch && watch->isWatching()) {
        m_browserWindowNotes = std::make_unique<BrowserWindowNotes>(*watch, [&root] {
            return BrowserDomainReader::isKnownBrowser(root.frontmost().current().appKey);
        });
    }
}

LiveRingRuntime::~LiveRingRuntime() {
    // The notes use the window watch and a reference to the root, neither of which this object
    // owns, so they end before the rest is taken down.
    m_browserWindowNotes.reset();
    // The registry and the coordinator drive the panel: they go first.
    m_coordinator.reset();
    m_registry.reset();
    m_panel.reset();
    BrowserDomainReader::setScriptRunner(nullptr);
    // No read runs on past the program.
    BrowserDomainReader::stop();
}

FloatingLurelPanelController& LiveRingRuntime::panel() {
    if (!m_panel) {
        m_panel = std::make_unique<FloatingLurelPanelController>(panelServices(m_root));
        // The watch belongs to the panel's widget, so nothing here deletes it. A first paint
        // passes false: it frees the work waiting for a frame, but not the work waiting for the
        // menus to be painted.
        new FirstPaintWatch(&m_panel->panel(), [this] { release(false); });
        m_panel->onWarmedUp = [this] { release(true); };
        // runAfterWarmUp gives up while a ring is open or closing, so the work it left in the list
        // needs this new attempt.
        m_panel->onOrderedOut = [this] { scheduleAfterWarmUp(); };
        m_panel->onDidHide = [front = m_panelOnDemand.get()] {
            if (front->onDidHide) {
                front->onDidHide();
            }
        };
        installPanelForwarders(*m_panel);
    }
    return *m_panel;
}

void LiveRingRuntime::installForwarders() {
    // The runtime's own function is consulted at each call, so it may be set after construction.
    // While it is empty, mouse triggers are not held back.
    m_registry->mouseTriggersHeldBack = [this] { return mouseTriggersHeldBack && mouseTriggersHeldBack(); };
    connect(m_registry.get(), &TriggerRegistry::hotkeyTapDenied, this, &RingRuntime::hotkeyTapDenied);
    connect(m_registry.get(), &TriggerRegistry::triggerHeldElsewhere, this,
            [this](const TriggerKind& kind) { emit triggerHeldElsewhere(kind.displayLabel(), kind.isMouse()); });
}

void LiveRingRuntime::installPanelForwarders(FloatingLurelPanelController& panel) {
    // The panel's notifications are this object's; the shell connects to them whenever it likes.
    connect(&panel, &FloatingLurelPanelController::activated, this, &RingRuntime::activated);
    connect(&panel, &FloatingLurelPanelController::modeSwitchRequested, this, &RingRuntime::modeSwitchRequested);
    connect(&panel, &FloatingLurelPanelController::settingsRequested, this, &RingRuntime::settingsRequested);
    connect(&panel, &FloatingLurelPanelController::editProfileRequested, this, &RingRuntime::editProfileRequested);
    connect(&panel, &FloatingLurelPanelController::openDefaultRingRequested, this,
            &RingRuntime::openDefaultRingRequested);
}

void LiveRingRuntime::installCoordinatorResolvers() {
    // The closures keep the tracker and the boards controller as raw pointers. This holds because
    // the coordinator is reset in the destructor, while the root is still expected to be there.
    FrontmostAppTracker* frontmost = &m_root.frontmost();
    BoardsController* boards = &m_root.boards();
    const std::shared_ptr<DesktopAppIndex> apps = m_root.platform().applications;
    m_coordinator->resolveFrontmostBundleID = [frontmost] { return frontmostKey(frontmost); };
    m_coordinator->resolveFrontmostName = [frontmost, apps] { return frontmostName(frontmost, apps); };
    m_coordinator->resolveAppBoard = [frontmost, boards] { return frontmostBoard(frontmost, boards); };
    m_coordinator->createBoardForFrontmost = [frontmost, boards, apps] {
        return newBoardForFrontmost(frontmost, boards, apps);
    };
}

void LiveRingRuntime::show(std::vector<MenuItem> items, QString currentMode, int64_t longPressDurationMS,
                           RingAppearance ringAppearance) {
    panel().show(std::move(items), std::move(currentMode), static_cast<int>(longPressDurationMS),
                 std::move(ringAppearance));
}

std::optional<CapturedTarget> LiveRingRuntime::capturedTarget() const {
    return m_panelOnDemand->capturedTarget();
}

// The registry and the coordinator share one navigator. Set it before the first rebind if the
// warm-up is to use the menus it already holds; without it, rebind copies each menu it hands to
// the warm-up.
void LiveRingRuntime::setMenuNavigator(MenusController& menus) {
    auto navigator = std::make_shared<const MenuNavigator>(menus);
    m_registry->menuNavigator = navigator;
    m_coordinator->menuNavigator = navigator;
}

int64_t LiveRingRuntime::longPressDurationMS() const {
    return m_registry->longPressDurationMS;
}

void LiveRingRuntime::setLongPressDurationMS(int64_t ms) {
    // Clamped while still 64 bits wide, so that a large value cannot wrap when it is narrowed to
    // int: -5 becomes 0, and 5,000,000,000 becomes 60,000.
    m_registry->longPressDurationMS = static_cast<int>(std::clamp<int64_t>(ms, 0, 60'000));
}

void LiveRingRuntime::setRingAppearance(RingAppearance appearance) {
    m_registry->ringAppearance = std::move(appearance);
}

void LiveRingRuntime::setExcludedAppKeys(QSet<QString> keys) {
    m_registry->setExcludedAppKeys(std::set<QString>(keys.cbegin(), keys.cend()));
}

void LiveRingRuntime::rebind(const std::vector<Menu>& menus) {
    m_registry->rebind(menus);
    // A site menu is the user's go-ahead for reading the browser's site.
    if (std::any_of(menus.begin(), menus.end(), [](const Menu& menu) { return menu.urlDomain && !menu.urlDomain->isEmpty(); })) {
        // Called for a menu whose domain is present and not empty. A later list without such a
        // menu does not withdraw the permission here.
        BrowserDomainReader::allowReading();
    }
    if (!m_prewarmed) {
        // The triggers are live first; the panel is made and what the first opens will show is
        // painted on the loop's next turn. A trigger that comes before it makes the panel and opens
        // the ring cold, and the warm-up then stands aside.
        m_prewarmed = true;
        // Filled in list order with menus that have a trigger; the others take no place. Of 40
        // menus where 30 have triggers, the first 24 of those 30 are painted ahead.
        std::vector<SharedMenu> opened;
        for (const Menu& menu : menus) {
            if (!menu.triggers.empty() && opened.size() < prewarmMenuLimit) {
                // The snapshot's own menu where the navigator has it: a long list is not copied.
                SharedMenu shared = m_registry->menuNavigator ? m_registry->menuNavigator->submenu(menu.id()) : nullptr;
                opened.push_back(shared ? std::move(shared) : std::make_shared<const Menu>(menu));
            }
        }
        // The list is moved into the closure because the caller's `menus` may be gone by the next
        // turn. With this object as the context, the warm-up is dropped if the runtime is
        // destroyed first.
        QTimer::singleShot(0, this, [this, opened = std::move(opened)] {
            TimingMarks::mark("warm-up started");
            FloatingLurelPanelController& controller = panel();
            TimingMarks::mark("warm-up: panel made");
            controller.prewarm(opened);
        });
    }
}

void LiveRingRuntime::whenFirstFrameDrawn(std::function<void()> then) {
    // Once a frame has been drawn or the limit has passed, the callback runs inside this call;
    // before that it is queued. Callers have to cope with both.
    if (m_firstFrameDrawn) {
        then();
        return;
    }
    m_afterFirstFrame.push_back(std::move(then));
    // Each waiting caller starts a timer, but the first release serves the whole list. With
    // callbacks added at 0 ms and 1500 ms and no paint, both run at 2000 ms, and the timer due at
    // 3500 ms finds nothing left.
    QTimer::singleShot(frameWaitLimitMs, this, [this] { release(false); });
}

void LiveRingRuntime::whenWarmedUp(std::function<void()> then) {
    // Not before the menus are painted: what waits for this would only be undone by them. They
    // resume when an open ring closes.
    m_afterWarmUp.push_back(std::move(then));
    // If the warm-up is already over, this queues a run for the next turn; otherwise the callback
    // stays in the list until release(true). Either way it does not run inside this call.
    scheduleAfterWarmUp();
}

void LiveRingRuntime::release(bool warm) {
    // Set before the callbacks run, so that one of them calling whenFirstFrameDrawn again is
    // served at once instead of waiting for another release.
    m_firstFrameDrawn = true;
    // The list is emptied first and walked as a local copy. A callback that adds to the member
    // cannot disturb the loop, and a second release does not run the same work twice.
    std::vector<std::function<void()>> due = std::exchange(m_afterFirstFrame, {});
    for (const std::function<void()>& then : due) {
        then();
    }
    // A finished warm-up also frees the first-frame list above, even if no paint has been seen.
    // The flag is only ever raised: a later release(false), from a timer for instance, leaves it
    // as it is.
    if (warm) {
        m_warmedUp = true;
        scheduleAfterWarmUp();
    }
}

void LiveRingRuntime::scheduleAfterWarmUp() {
    if (m_warmedUp && !m_afterWarmUp.empty()) {
        // Several calls in one turn may queue several runs. This is harmless, as the first run
        // that gets through empties the list and the rest find nothing to do.
        QTimer::singleShot(0, this, &LiveRingRuntime::runAfterWarmUp);
    }
}

void LiveRingRuntime::runAfterWarmUp() {
    // Never while a ring is open or closing: what waits here (the memory hand-back) would hold up
    // its frames. The close's end brings this back.
    if (m_panel && (m_panel->isVisible() || m_panel->isClosing())) {
        return;
    }
    // The exchanged list lives until the loop ends. A callback that calls whenWarmedUp lands in
    // the fresh member list and gets a turn of its own, so work that queues itself again does not
    // keep this loop going.
    for (const std::function<void()>& then : std::exchange(m_afterWarmUp, {})) {
        then();
    }
}

void LiveRingRuntime::handleCoreSwitch() {
    m_registry->handleCoreSwitch();
}

void LiveRingRuntime::openDefaultRing() {
    m_registry->openDefaultRing();
}

// Ends the triggers only: the panel object and the waiting callbacks stay until the destructor.
void LiveRingRuntime::stop() {
    // The registry closes the ring it opened; the older coordinator is never started.
    m_registry->stop();
}

bool LiveRingRuntime::isKnownBrowser(const std::optional<QString>& appKey) const {
    return m_sites.isKnownBrowser(appKey);
}

// Feeds the older coordinator alone; the menus the registry opens come through rebind.
void LiveRingRuntime::setCoordinatorItems(std::vector<MenuItem> items) {
    m_coordinator->items = std::move(items);
}

void LiveRingRuntime::updateCoordinatorLongPressDurationMS(int64_t ms) {
    // The same bounds as for the registry's duration, so a value out of range gives both the same
    // result.
    m_coordinator->updateLongPressDurationMS(static_cast<int>(std::clamp<int64_t>(ms, 0, 60'000)));
}

void LiveRingRuntime::updateCoordinatorRingAppearance(RingAppearance appearance) {
    m_coordinator->updateRingAppearance(appearance);
}

} // namespace tessarune
