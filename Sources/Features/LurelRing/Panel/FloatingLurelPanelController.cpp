#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"

#include "Features/LurelRing/Panel/RingPanelPlacement.hpp"
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"

#include "DesignSystem/LurelMotion.hpp"
#include "Platform/FloatingWindowSupport.hpp"
#include "Platform/KeyboardCapture.hpp"
#include "Platform/ScreenLayout.hpp"
#include "Platform/ScreenSaverWatch.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/ExceptionText.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>
#include <utility>

namespace tessarune {

namespace {

const QString globalModeName = QStringLiteral("Global");

unsigned buttonBit(const GlobalMouseEvent& event) {
    const auto button = event.button.value_or(-1);
    return button >= 0 && button < 32 ? 1u << button : 0;
}

} // namespace

FloatingLurelPanelController::FloatingLurelPanelController(FloatingLurelPanelServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_panel(m_services.window) {
    m_escapePoll.setInterval(escapePollMs);
    m_warmTimer.setSingleShot(true);
    m_warmTimer.setInterval(0);
    connect(&m_warmTimer, &QTimer::timeout, this, [this] {
        // The timer lets the loop read the display's events first; the queued call then comes after
        // everything queued meanwhile, a trigger's open among them, which a step must not hold up.
        QMetaObject::invokeMethod(this, &FloatingLurelPanelController::prewarmNextStep, Qt::QueuedConnection);
    });
    m_escapePoll.setTimerType(Qt::PreciseTimer);
    connect(&m_escapePoll, &QTimer::timeout, this, &FloatingLurelPanelController::pollEscape);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_closeTimer, &QTimer::timeout, this, &FloatingLurelPanelController::orderOut);

    LurelRingView& ring = m_panel.ringView();
    ring.setMotionSettings(m_services.motion);
    ring.setIconSources(m_services.iconFiles, m_services.apps);
    // The views live inside the panel, which this object owns: their callbacks cannot outlive it.
    // Every view callback is ignored once a close has started: a click or key during the close
    // animation runs nothing.
    ring.onActivate = [this](const MenuItem& item) {
        if (m_visible) {
            m_navStack ? activate(item) : activateFromFlatRing(item);
        }
    };
    ring.onModeSwitch = [this] {
        if (m_visible) {
            coreTapped();
        }
    };
    ring.onRequestSettings = [this] {
        if (m_visible) {
            requestSettings();
        }
    };
    ring.onHoverItem = [this](const std::optional<MenuItem>& item) { updateHoverItem(item); };
    ring.onCoreLongPress = [this] {
        if (m_visible) {
            requestEditCurrentProfile();
        }
    };
    MenuListRuntimeView& list = m_panel.listView();
    list.setIconSources(m_services.iconFiles, m_services.apps);
    connect(&list, &MenuListRuntimeView::itemActivated, this, [this](const MenuItem& item) {
        if (m_visible) {
            activate(item);
        }
    });
    connect(&list, &MenuListRuntimeView::backRequested, this, [this] {
        if (m_visible) {
            escapePressed();
        }
    });
    connect(&list, &MenuListRuntimeView::hoveredItemChanged, this,
            [this](const std::optional<MenuItem>& item) { updateHoverItem(item); });
    // Pointer input on the panel itself counts as use, as keys and clicks elsewhere do.
    ring.installEventFilter(this);
    list.installEventFilter(this);

    if (m_services.screenSaver != nullptr) {
        connect(m_services.screenSaver, &ScreenSaverWatch::activeChanged, this,
                &FloatingLurelPanelController::screenSaverChanged);
    }

    // The keyboard is given back before the process ends, not only when the server notices.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &FloatingLurelPanelController::hideImmediately);
    }
}

FloatingLurelPanelController::~FloatingLurelPanelController() {
    m_visible = false;
    releaseShowing();
}

void FloatingLurelPanelController::prewarm(const std::vector<SharedMenu>& menus) {
    if (!m_panelWarmUpQueued) {
        m_panelWarmUpQueued = true;
        // The samples are painted before the window shows: its first frame then finds them warm.
        m_panelStepsToWarm = {PanelWarmStep::ring, PanelWarmStep::list, PanelWarmStep::window};
        if (!m_visible) {
            m_panel.ringView().setContent(LurelRingContent{{}, globalModeName, m_lastLongPressDurationMS, m_ringAppearance,
                                                           std::nullopt, std::nullopt, nullptr,
                                                           m_ringAppearance.ringScale()});
        }
    }
    m_menusToWarm.insert(m_menusToWarm.end(), menus.begin(), menus.end());
    scheduleWarmStep();
}

void FloatingLurelPanelController::scheduleWarmStep() {
    if (!m_warmTimer.isActive()) {
        m_warmTimer.start();
    }
}

void FloatingLurelPanelController::prewarmNextStep() {
    // An open ring shows what it shows: the rest follows once it has gone (see orderOut).
    if (m_visible || isClosing()) {
        return;
    }
    if (!m_panelStepsToWarm.empty()) {
        const PanelWarmStep step = m_panelStepsToWarm.front();
        m_panelStepsToWarm.pop_front();
        switch (step) {
        case PanelWarmStep::ring:
            m_panel.prewarmRing();
            break;
        case PanelWarmStep::list:
            m_panel.prewarmList();
            break;
        case PanelWarmStep::window:
            m_panel.prewarmWindow();
            break;
        }
    } else if (!m_menusToWarm.empty()) {
        const SharedMenu menu = std::move(m_menusToWarm.front());
        m_menusToWarm.pop_front();
        if (menu->type == MenuType::list) {
            // As a trigger opens it, at the root: the open then finds its rows laid out.
            m_panel.listView().setContent(menu, false);
            m_panel.listView().prewarm();
        } else {
            m_panel.ringView().setContent(LurelRingContent{menu->items, menu->name, m_lastLongPressDurationMS,
                                                           m_ringAppearance, std::nullopt, std::nullopt, nullptr,
                                                           m_ringAppearance.ringScale()});
            m_panel.ringView().prewarm();
        }
        TimingMarks::mark("warm-up: menu");
        if (m_menusToWarm.empty()) {
            m_panel.ringView().setContent(LurelRingContent{{}, globalModeName, m_lastLongPressDurationMS,
                                                           m_ringAppearance, std::nullopt, std::nullopt, nullptr,
                                                           m_ringAppearance.ringScale()});
        }
    } else {
        return;
    }
    if (isWarmingMenus()) {
        scheduleWarmStep();
        return;
    }
    warmUpDone();
}

void FloatingLurelPanelController::warmUpDone() {
    TimingMarks::mark("warm-up: done");
    if (onWarmedUp) {
        onWarmedUp();
    }
}

// MARK: Showing

void FloatingLurelPanelController::showMenu(ShowMenuRequest request) {
    if (m_visible) {
        return;
    }
    m_navStack.emplace(std::move(request.root));
    m_resolveSubmenu = std::move(request.resolveSubmenu);
    m_rootCoreText = std::move(request.coreText);
    m_rootCoreIconBundleID = std::move(request.coreIconBundleID);
    m_releaseUsesMouseUp = request.releaseUsesMouseUp;
    m_modeController = OperationModeController{request.operationMode, TriggerPhase::idle, false}
                           .handling(TriggerEvent::press)
                           .state;
    showCommon(std::nullopt, request.currentMode, request.longPressDurationMS, request.ringAppearance,
               request.pointerAtPress);
}

void FloatingLurelPanelController::show(std::vector<MenuItem> items, QString currentMode, int longPressDurationMS,
                                        RingAppearance ringAppearance) {
    if (m_visible) {
        return;
    }
    m_navStack.reset();
    m_resolveSubmenu = nullptr;
    showCommon(std::move(items), currentMode, longPressDurationMS, ringAppearance);
}

void FloatingLurelPanelController::showCommon(std::optional<std::vector<MenuItem>> items,
                                              const QString& currentMode, int longPressDurationMS,
                                              const RingAppearance& ringAppearance,
                                              std::optional<QPoint> pointerAtPress) {
    // Whatever fails half-way leaves nothing taken: no keyboard grab, no monitor, no timer.
    auto failed = qScopeGuard([this] {
        AppLog::ui().error(QStringLiteral("[LurelRing] opening the panel failed; closed"));
        m_visible = true; // closed like any showing, whatever part of it had started
        beginClose();
        orderOut();
    });

    TimingMarks::mark("ring open asked");
    ++m_showGeneration;
    m_closeTimer.stop(); // a close still playing gives the panel over to this show
    // The keyboard's answer travels while the rest of the open goes on: nothing waits for it before
    // the panel is mapped.
    if (m_services.keyboard != nullptr && !isKeyCaptureRunning()) {
        m_services.keyboard->prepare();
    }
    m_capturedTarget = m_services.captureFrontmost ? m_services.captureFrontmost() : std::nullopt;
    m_lastLongPressDurationMS = longPressDurationMS;
    m_ringAppearance = ringAppearance;

    const std::vector<ScreenArea> screens = m_services.screens->screens();
    const std::optional<QPoint> pointer = pointerAtPress
                                              ? std::optional(ScreenLayout::logicalFromDevice(*pointerAtPress, screens))
                                              : m_services.screens->pointerPosition();

    if (items) {
        m_currentItems = std::move(*items);
    }
    m_revealState = std::make_shared<LurelRingRevealState>(!ringAppearance.animationsEnabled());
    m_escapeEdge.reset();
    m_buttonsDownInside = 0;
    if (m_navStack) {
        renderCurrentMenu();
    } else {
        renderFlatRing(*m_currentItems, currentMode);
    }
    // Centred on the pointer unless what the content draws would leave the screen.
    const QPoint origin = RingPanelPlacement::originAtPointer(pointer.value_or(QPoint()), screens, m_panel.reachRect());

    m_panel.endPrewarm();
    // Shown for real: the window exists and the server has its buffers.
    std::erase(m_panelStepsToWarm, PanelWarmStep::window);
    m_panel.move(origin);
    if (!m_panel.isVisible()) {
        m_panel.show();
    }
    m_panel.raise();
    m_panel.announceOpened();
    m_revealState->expand();

    startKeyCapture();
    m_visible = true;
    startMouseMonitors();
    // Escape comes through the key capture; only without it is the key state polled.
    if (!isKeyCaptureRunning()) {
        m_escapePoll.start();
    }
    startIdleWatch();
    failed.dismiss();
}

void FloatingLurelPanelController::renderFlatRing(const std::vector<MenuItem>& items, const QString& currentMode) {
    m_panel.ringView().setContent(LurelRingContent{items, currentMode, m_lastLongPressDurationMS, m_ringAppearance,
                                                   std::nullopt, std::nullopt, m_revealState,
                                                   m_ringAppearance.ringScale()});
    m_panel.setContent(FloatingLurelPanel::Content::ring);
    m_panel.announceMenu(currentMode, static_cast<int>(items.size()));
}

void FloatingLurelPanelController::renderCurrentMenu() {
    const SharedMenu& shared = m_navStack->currentShared();
    const Menu& menu = *shared;
    const bool atRoot = m_navStack->depth() == 1;
    m_currentItems = SharedMenuItems::of(shared);
    if (menu.type == MenuType::list) {
        m_panel.listView().setContent(shared, !atRoot);
        m_panel.setContent(FloatingLurelPanel::Content::list);
        m_panel.announceMenu(menu.name, static_cast<int>(menu.items.size()));
        return;
    }
    const QString coreText = atRoot && m_rootCoreText ? *m_rootCoreText : menu.name;
    const std::optional<QString> coreIcon = atRoot ? m_rootCoreIconBundleID : std::nullopt;
    m_panel.ringView().setContent(LurelRingContent{menu.items, coreText, m_lastLongPressDurationMS, m_ringAppearance,
                                                   std::nullopt, coreIcon, m_revealState,
                                                   m_ringAppearance.ringScale()});
    m_panel.setContent(FloatingLurelPanel::Content::ring);
    m_panel.announceMenu(menu.name, static_cast<int>(menu.items.size()));
}

void FloatingLurelPanelController::rerenderCurrentMenu() {
    if (m_visible && m_navStack) {
        m_hoveredItem.reset();
        if (m_modeController) {
            m_modeController = m_modeController->settingHasHoverSelection(false);
        }
        renderCurrentMenu();
    }
}

void FloatingLurelPanelController::update(std::vector<MenuItem> items, QString currentMode) {
    if (!m_visible) {
        return;
    }
    m_currentItems = std::move(items);
    renderFlatRing(*m_currentItems, currentMode);
}

void FloatingLurelPanelController::reroot(SharedMenu to, SubmenuResolver resolveSubmenu, QString,
                                          std::optional<QString> coreText, std::optional<QString> coreIconBundleID) {
    if (!m_visible) {
        return;
    }
    m_navStack.emplace(std::move(to));
    m_resolveSubmenu = std::move(resolveSubmenu);
    m_rootCoreText = std::move(coreText);
    m_rootCoreIconBundleID = std::move(coreIconBundleID);
    renderCurrentMenu();
}

// MARK: Input while shown

void FloatingLurelPanelController::startKeyCapture() {
    if (m_services.keyboard == nullptr || (m_keyTap && m_keyTap->isRunning())) {
        return;
    }
    // One tap for the controller's life: a selection key closes the panel from inside the tap's own
    // delivery, which must not destroy the tap under it.
    if (!m_keyTap) {
        m_keyTap = std::make_unique<RingKeyCaptureTap>(*m_services.keyboard);
    }
    // The tap is this object's and stopped before it goes: its handlers cannot outlive it.
    m_keyTap->start(
        [this](std::uint16_t keyCode, const QString& characters) {
            if (!m_visible) {
                return false;
            }
            try {
                return handleKeyDown(keyCode, characters);
            } catch (...) {
                // The item's action failed: close, which also gives the keyboard back.
                AppLog::ui().error(QStringLiteral("[LurelRing] selection key failed: ") +
                                   exceptionText(std::current_exception()));
                hideImmediately();
                return true;
            }
        },
        [this](std::uint16_t keyCode) { handleKeyUp(keyCode); });
}

void FloatingLurelPanelController::startMouseMonitors() {
    GlobalMouseMonitor* mouse = m_services.mouse;
    if (mouse == nullptr) {
        return;
    }
    // Every monitor is removed before this object goes.
    m_clickMonitor = mouse->add(GlobalMouseMonitor::leftDown | GlobalMouseMonitor::rightDown,
                                [this](const GlobalMouseEvent& event) { handleMouseDown(event); });
    if (m_releaseUsesMouseUp && m_modeController) {
        m_releaseMonitor =
            mouse->add(GlobalMouseMonitor::anyUp, [this](const GlobalMouseEvent& event) { handleMouseUp(event); });
        // While the trigger button is held another application has the pointer: hover comes from
        // raw motion and the view's own hit-testing.
        m_motionMonitor =
            mouse->add(GlobalMouseMonitor::moved, [this](const GlobalMouseEvent& event) { handleMouseMoved(event); });
    }
}

void FloatingLurelPanelController::removeMouseMonitors() {
    if (GlobalMouseMonitor* mouse = m_services.mouse) {
        mouse->remove(m_clickMonitor);
        mouse->remove(m_releaseMonitor);
        mouse->remove(m_motionMonitor);
    }
    m_clickMonitor = m_releaseMonitor = m_motionMonitor = 0;
}

QPoint FloatingLurelPanelController::logicalPosition(const GlobalMouseEvent& event) const {
    return ScreenLayout::logicalFromDevice(event.globalPosition, m_services.screens->screens());
}

void FloatingLurelPanelController::handleMouseDown(const GlobalMouseEvent& event) {
    if (!m_visible) {
        return;
    }
    noteInput();
    // Global positions, whichever window the click went to.
    const QPoint local = logicalPosition(event) - m_panel.pos();
    if (m_panel.drawnRegion().contains(local)) {
        m_buttonsDownInside |= buttonBit(event);
        return;
    }
    hide();
}

void FloatingLurelPanelController::handleMouseUp(const GlobalMouseEvent& event) {
    noteInput();
    const unsigned bit = buttonBit(event);
    if ((m_buttonsDownInside & bit) != 0) {
        // This press and release were a click on the panel, not the trigger's release.
        m_buttonsDownInside &= ~bit;
        return;
    }
    handleRelease();
}

void FloatingLurelPanelController::handleMouseMoved(const GlobalMouseEvent& event) {
    noteInput();
    if (!m_visible || !m_modeController || m_modeController->phase != TriggerPhase::openHolding) {
        return;
    }
    const QPointF local = m_panel.mapFromGlobal(logicalPosition(event));
    const bool inside = m_panel.rect().contains(local.toPoint());
    if (m_panel.content() == FloatingLurelPanel::Content::ring) {
        m_panel.ringView().hoverAt(inside ? std::optional<QPointF>(local) : std::nullopt);
    } else {
        m_panel.listView().hoverAt(inside ? std::optional<QPointF>(local) : std::nullopt);
    }
}

void FloatingLurelPanelController::pollEscape() {
    if (!m_visible || m_services.keyState == nullptr) {
        m_escapePoll.stop();
        return;
    }
    if (!m_services.keyState->isKeyDown(escapeKeyCode)) {
        m_escapeEdge.up();
        return;
    }
    if (m_escapeEdge.down()) {
        escapePressed();
    }
}

bool FloatingLurelPanelController::handleKeyDown(std::uint16_t keyCode, const QString& characters) {
    if (!m_visible) {
        return false;
    }
    noteInput();
    if (keyCode == escapeKeyCode) {
        if (m_escapeEdge.down()) {
            escapePressed();
        }
        return true;
    }
    if (const auto item = MenuItem::itemForSelectionKey(characters, *m_currentItems)) {
        m_panel.announceChosen(item->id());
        m_choiceAnnounced = true; // whether or not a reader listens: the event has gone out if one does
        m_navStack ? activate(*item) : activateFromFlatRing(*item);
    }
    // Every key is the ring's while it is shown.
    return true;
}

void FloatingLurelPanelController::handleKeyUp(std::uint16_t keyCode) {
    noteInput();
    if (keyCode == escapeKeyCode) {
        m_escapeEdge.up();
    }
}

void FloatingLurelPanelController::updateHoverItem(const std::optional<MenuItem>& item) {
    if (!m_visible) {
        return;
    }
    m_hoveredItem = item;
    if (m_modeController) {
        m_modeController = m_modeController->settingHasHoverSelection(item.has_value());
    }
}

void FloatingLurelPanelController::escapePressed() {
    if (m_navStack && m_navStack->depth() >= 2) {
        m_navStack->pop();
        rerenderCurrentMenu();
        return;
    }
    hide();
}

void FloatingLurelPanelController::coreTapped() {
    if (m_navStack && m_navStack->depth() != 1) {
        escapePressed();
    } else {
        emit modeSwitchRequested();
    }
}

void FloatingLurelPanelController::requestSettings() {
    hideImmediately();
    emit settingsRequested();
}

void FloatingLurelPanelController::activateFromFlatRing(const MenuItem& item) {
    hideImmediately();
    emit activated(item);
}

void FloatingLurelPanelController::activate(const MenuItem& item) {
    const Action& action = item.action;
    if (action.kind() == Action::Kind::openRing) {
        hideImmediately();
        QTimer::singleShot(0, this, &FloatingLurelPanelController::openDefaultRingRequested);
        return;
    }
    if (m_navStack) {
        if (const auto* open = action.as<Action::OpenMenu>()) {
            pushSubmenu(open->menuID);
            return;
        }
        if (const auto* folder = action.as<Action::OpenShortcutFolder>()) {
            pushShortcutFolder(folder->folder);
            return;
        }
    }
    if (!m_modeController) {
        hideImmediately();
        emit activated(item);
        return;
    }
    const auto transition = m_modeController->handling(TriggerEvent::selectItem);
    m_modeController = transition.state.settingHasHoverSelection(false);
    if (!transition.effect.executeSelection) {
        return;
    }
    if (transition.effect.closeRing) {
        hideImmediately();
    }
    emit activated(item);
}

void FloatingLurelPanelController::handleRelease() {
    if (!m_visible || !m_modeController) {
        return;
    }
    const auto transition = m_modeController->handling(TriggerEvent::release);
    m_modeController = transition.state;
    const TriggerEffect effect = transition.effect;
    if (!effect.executeSelection || !m_hoveredItem) {
        if (effect.closeRing) {
            hide();
        }
        return;
    }
    const MenuItem item = *m_hoveredItem;
    if (m_navStack) {
        if (const auto* open = item.action.as<Action::OpenMenu>()) {
            m_modeController = m_modeController->navigatedIntoSubmenu();
            pushSubmenu(open->menuID);
            return;
        }
        if (const auto* folder = item.action.as<Action::OpenShortcutFolder>()) {
            m_modeController = m_modeController->navigatedIntoSubmenu();
            pushShortcutFolder(folder->folder);
            return;
        }
    }
    if (effect.closeRing) {
        hideImmediately();
    }
    emit activated(item);
}

void FloatingLurelPanelController::pushSubmenu(const QUuid& menuID) {
    if (!m_navStack || !m_resolveSubmenu) {
        return;
    }
    if (SharedMenu menu = m_resolveSubmenu(menuID)) {
        m_navStack->push(std::move(menu));
        rerenderCurrentMenu();
    }
}

void FloatingLurelPanelController::pushShortcutFolder(const QString& folder) {
    if (!m_navStack || !m_services.shortcutRecipes) {
        return;
    }
    startDetached(this, listShortcutFolder(folder, m_navStack->root().profileID, m_showGeneration),
                  QStringLiteral("listing a Shortcut folder for the ring"));
}

QCoro::Task<> FloatingLurelPanelController::listShortcutFolder(QString folder, QUuid profileID, int generation) {
    QPointer<FloatingLurelPanelController> self(this);
    // The menu the folder was opened from: the listing goes on top of it and nothing else.
    const int depth = m_navStack->depth();
    const QUuid from = m_navStack->current().id();
    auto listing = m_services.shortcutRecipes(folder);
    const QStringList names = co_await listing;
    // Names that arrive after the panel closed, for an earlier showing, or after the user moved to
    // another menu (or opened the folder again) are dropped.
    if (!self || !self->m_visible || !self->m_navStack || names.isEmpty() || self->m_showGeneration != generation
        || self->m_navStack->depth() != depth || self->m_navStack->current().id() != from) {
        co_return;
    }
    std::vector<MenuItem> items;
    const int count = std::min<int>(int(names.size()), folderItemLimit);
    for (int index = 0; index < count; ++index) {
        items.emplace_back(QUuid::createUuid(), names.at(index), LurelIcon::sfSymbol(QStringLiteral("wand.and.stars")),
                           Action::runShortcut(names.at(index), false), index);
    }
    const MenuType type = items.size() > std::size_t(ringSlotCount) ? MenuType::list : MenuType::pie;
    self->m_navStack->push(Menu(QUuid::createUuid(), profileID, folder, type, std::nullopt, std::move(items)));
    self->rerenderCurrentMenu();
}

void FloatingLurelPanelController::requestEditCurrentProfile() {
    std::optional<QUuid> profile;
    if (m_navStack) {
        profile = m_navStack->root().profileID;
    }
    hideImmediately();
    QTimer::singleShot(0, this, [this, profile] { emit editProfileRequested(profile); });
}

// MARK: Idle and the screensaver

void FloatingLurelPanelController::noteInput() {
    if (m_services.clock != nullptr) {
        m_lastInput = m_services.clock->monotonicNow();
    }
}

bool FloatingLurelPanelController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        if (m_visible) {
            noteInput();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FloatingLurelPanelController::startIdleWatch() {
    if (m_services.clock == nullptr || !(m_services.idleTimeoutSeconds > 0)) {
        return;
    }
    m_lastInput = m_services.clock->monotonicNow();
    m_idleStop = std::stop_source();
    m_idleWatchRunning = true;
    startDetached(this, closeWhenIdle(m_idleStop.get_token()), QStringLiteral("the ring's idle time-out"));
}

QCoro::Task<> FloatingLurelPanelController::closeWhenIdle(std::stop_token stop) {
    // One sleep to the end of the time-out, however much input comes in between: input only moves
    // the mark, and the wake-up sleeps again for what is left.
    AppClock& clock = *m_services.clock;
    const auto timeout = std::chrono::nanoseconds(std::int64_t(m_services.idleTimeoutSeconds * 1e9));
    try {
        for (;;) {
            // Every close, the destructor's included, stops the token before this object can go.
            if (stop.stop_requested()) {
                co_return;
            }
            const auto idle = clock.monotonicNow() - m_lastInput;
            if (idle >= timeout) {
                break;
            }
            auto sleeping = clock.sleep(std::chrono::duration<double>(timeout - idle).count(), stop);
            co_await sleeping;
        }
    } catch (const CancellationError&) {
        co_return;
    }
    AppLog::ui().info(QStringLiteral("[LurelRing] closed after %1 s without input; keyboard given back")
                          .arg(m_services.idleTimeoutSeconds));
    hideImmediately();
}

void FloatingLurelPanelController::screenSaverChanged(bool active) {
    if (active && m_visible) {
        AppLog::ui().info(QStringLiteral("[LurelRing] closed for the screensaver; keyboard given back"));
        hideImmediately();
    }
}

// MARK: Closing

void FloatingLurelPanelController::releaseShowing() {
    removeMouseMonitors();
    if (m_keyTap) {
        m_keyTap->stop();
    }
    if (m_services.keyboard != nullptr) {
        m_services.keyboard->stop(); // also a request that an open failing half-way did not take
    }
    m_escapePoll.stop();
    m_idleStop.request_stop();
    m_idleWatchRunning = false;
    m_buttonsDownInside = 0;
}

bool FloatingLurelPanelController::beginClose() {
    if (!m_visible) {
        return false;
    }
    m_visible = false;
    m_navStack.reset();
    m_resolveSubmenu = nullptr;
    m_modeController.reset();
    m_hoveredItem.reset();
    releaseShowing();
    if (onDidHide) {
        onDidHide();
    }
    return true;
}

void FloatingLurelPanelController::hideImmediately() {
    if (beginClose()) {
        orderOut();
    }
}

void FloatingLurelPanelController::hide() {
    if (!beginClose()) {
        return;
    }
    double delay = LurelRevealTiming::totalCloseDuration;
    if (m_revealState) {
        m_revealState->collapse();
        delay = m_revealState->motionSuppressed() ? 0 : LurelRevealTiming::totalCloseDuration;
    }
    if (delay <= 0) {
        orderOut();
        return;
    }
    // A show before this fires stops it, so a stale close never takes a shown panel away.
    m_closeTimer.start(int(std::lround(delay * 1000)));
}

void FloatingLurelPanelController::orderOut() {
    m_closeTimer.stop();
    m_panel.hide();
    if (isWarmingMenus() && std::exchange(m_choiceAnnounced, false)) {
        // A reader fetches the chosen item's name and key after the event: painting the menus left
        // to warm would take the ring's items away from under it. Those menus open cold instead.
        m_panelStepsToWarm.clear();
        m_menusToWarm.clear();
        warmUpDone();
    } else if (isWarmingMenus()) {
        scheduleWarmStep();
    }
    m_choiceAnnounced = false;
    if (onOrderedOut) {
        onOrderedOut();
    }
}

} // namespace tessarune
