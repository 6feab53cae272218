#pragma once

#include "Data/Models/FrontmostApp.hpp"
#include "Data/Models/Menu.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "Data/Runtime/HotkeyHoldTracker.hpp"
#include "Data/Runtime/OperationModeController.hpp"
#include "Features/LurelRing/LurelPanelControlling.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuResolver.hpp"
#include "Features/LurelRing/Triggers/TriggerBinding.hpp"
#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/GlobalMouseMonitor.hpp"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessarune {

class HotkeyPracticeGate;
class InputPermissions;
class LurelPanelControlling;
class MenuNavigator;
class PressOnlyHotkeyRegistrar;
class RuntimeHotkeyTap;

// Where the registry's triggers come from; each must outlive the registry. Any may be missing: its
// triggers then do nothing.
struct TriggerSources {
    GlobalKeyGrabs* keyGrabs = nullptr;
    // Watches the bound buttons where they cannot be grabbed (another application holds them).
    GlobalMouseMonitor* mouseMonitor = nullptr;
    InputPermissions* permissions = nullptr;
    // The application in front, from memory: read on every trigger, so it must not wait on anything.
    std::function<FrontmostApp()> frontmost;
    // While the first-run window practises the hotkey, its presses go there instead of opening a ring.
    HotkeyPracticeGate* practiceGate = nullptr;
    // Whether one of the program's own windows is at a desktop position (device pixels).
    std::function<bool(QPoint globalPosition)> ownWindowAt = {};
    // How often a key or button another application holds is tried again while one is.
    std::chrono::milliseconds heldElsewhereRetryInterval{10000};
};

// Turns every menu's triggers into live hotkeys and mouse triggers, recognises which binding an event
// belongs to, keeps held hotkeys from firing again, and opens, closes or re-roots the ring panel.
// One for the life of the process; main thread only. Bound keys and buttons are grabbed, so no
// application sees them, except while an excluded application is in front: then nothing is grabbed
// and that application keeps its keys and clicks. The plain middle button opens the ring only once
// held for the long-press duration, at the pointer's place at the press; a quicker click is given
// back to the window under the pointer. Choosing and opening the menu runs from the event
// loop, after the key or button event has been handled. Which menu opens for the application in front
// is the resolver's answer, asked once per trigger.
class TriggerRegistry final : public QObject {
    Q_OBJECT
public:
    TriggerRegistry(LurelPanelControlling& panelController, TriggerSources sources, FrontmostMenuResolver menus,
                    QObject* parent = nullptr);
    ~TriggerRegistry() override;

    LurelPanelControlling& panelController() const { return m_panel; }

    // While missing, no trigger opens anything.
    std::shared_ptr<const MenuNavigator> menuNavigator;
    // Installed by the application shell; nothing here calls it.
    std::function<QCoro::Task<std::optional<QString>>()> resolveFrontmostBundleID;
    int longPressDurationMS = 200;
    RingAppearance ringAppearance;
    // True while a key recorder holds the keyboard: mouse triggers then open nothing, as the bound keys
    // open nothing (the recorder takes them). A ring opened now would take the keyboard from it.
    std::function<bool()> mouseTriggersHeldBack;

    // Application keys in which triggers are ignored: while one is in front nothing is grabbed.
    void setExcludedAppKeys(std::set<QString> keys);
    const std::set<QString>& excludedAppKeys() const { return m_excludedAppKeys; }
    // To be called at every change of the application in front: gives the grabs back while an
    // excluded application is in front and takes them again when another one comes forward.
    void frontmostChanged();
    bool isSuspended() const { return m_suspended; }

    // Rebuilds every trigger source from all menus of all profiles.
    void rebind(const std::vector<Menu>& menus);
    // For good: every grab and the mouse watch are given back, an open ring closes, and nothing
    // opens one any more (a later binding, a change of the application in front, a key or click
    // already queued).
    void stop();
    bool isStopped() const { return m_stopped; }
    // The tap on the ring's centre: switches between the frontmost application's menu and the
    // trigger's own menu.
    void handleCoreSwitch();
    // Closes the panel at once and opens the default menu at the pointer.
    void openDefaultRing();

    bool isHotkeyTapRunning() const;
    bool isRetryingHeldElsewhere() const { return m_heldElsewhereRetry.isActive(); }
    size_t pressOnlyHotkeyCount() const { return m_hotkeyBindings.size(); }
    size_t mouseBindingCount() const { return m_mouseBindings.size(); }
    size_t grabbedButtonCount() const { return m_buttonGrabs.size(); }
    // A press of a button that opens on hold, not yet held long enough nor let go.
    bool isWaitingForHold() const { return m_pendingHold.has_value(); }
    const std::map<QUuid, OperationModeController>& modeStates() const { return m_modeStates; }
    const HotkeyHoldTracker& holdTracker() const { return m_holdTracker; }

signals:
    // Once in the registry's life, when the full hotkey path cannot start.
    void hotkeyTapDenied();
    // A trigger's key or button was not taken because another application holds it; at every
    // (re)binding that finds it so. While one is, it is tried again every
    // heldElsewhereRetryInterval, and bound once the other application has let go.
    void triggerHeldElsewhere(const tessarune::TriggerKind& kind);

private:
    // A press of a button that opens on hold, not yet held long enough nor let go.
    struct PendingHold {
        std::int64_t button = 0;
        std::uint64_t modifiers = 0;
        QPoint pressedAt; // device pixels
        bool grabbed = false; // a grab took the press: a quick click is given back; a watched one was never taken
        std::uint32_t pressedAtServerMS = 0; // the server's time of a grabbed press
    };
    struct CoreLabel {
        std::optional<QString> text;
        std::optional<QString> iconBundleID;
    };

    void handleTapKey(std::uint16_t keyCode, std::uint64_t modifierFlags, bool isKeyDown);
    void handleHotkeyFire(std::uint32_t id);
    // A held hotkey came up: the state its press stepped hears the release, as the panel does.
    void handleHotkeyRelease(std::uint16_t keyCode);
    void handleMouseEvent(const GlobalMouseEvent& event);
    void handleGrabbedButton(std::int64_t button, std::uint64_t modifiers, KeyGrabEvent event, QPoint position,
                             std::uint32_t serverTimeMS);
    // A press of a button that opens on hold: the ring waits for the long-press duration.
    // `serverTimeMS` is the server's time of a grabbed press.
    void startHold(std::int64_t button, std::uint64_t modifiers, QPoint position, bool grabbed,
                   std::uint32_t serverTimeMS = 0);
    // The waiting button let go: a hold opens the ring, a quicker click goes back to the window. A
    // grabbed release is judged by the server's times of the press and the release (`serverTimeMS`),
    // which tell how long the user held it however late the program read them.
    void endHold(std::int64_t button, QPoint position, std::optional<std::uint32_t> serverTimeMS = std::nullopt);
    // The long-press duration has passed since the press was handled.
    void holdTimedOut();
    void openHeld(const PendingHold& pending);
    void cancelHold();
    // Takes the grabs the bindings need, or gives them all back while suspended.
    void applyGrabs();
    void releaseGrabs();
    void releaseHotkeys();
    // A mouse button with its normalised modifiers.
    using ButtonCombination = std::pair<std::int64_t, std::uint64_t>;
    void ungrabButtonsExcept(const std::set<ButtonCombination>& kept);
    void grabHotkeys();
    void grabButtons();
    // Binds again once a key or button another application held is free; quiet while none is.
    void retryHeldElsewhere();
    bool isFreeNow(const TriggerKind& kind);
    void installMouseMonitor(const std::vector<TriggerBinding>& bindings);
    void removeMouseMonitor();
    // `pointerAtPress` (device pixels) places the ring where a held button went down.
    void fire(const TriggerBinding& binding, std::optional<QPoint> pointerAtPress = std::nullopt);
    bool isExcluded(const FrontmostApp& app) const;
    FrontmostApp frontmost() const;
    static CoreLabel coreLabelFor(const QUuid& shownMenuID, const std::optional<FrontmostAppMenu>& app);
    void openMenu(SharedMenu menu, OperationMode mode, const CoreLabel& core, bool releaseUsesMouseUp,
                  std::optional<QPoint> pointerAtPress = std::nullopt);
    // The application's own menu when its profile opens directly, else `fallback`.
    SharedMenu rootFor(const SharedMenu& fallback, const std::optional<FrontmostAppMenu>& app,
                       const std::optional<QString>& appKey) const;
    SubmenuResolver submenuResolver() const;

    LurelPanelControlling& m_panel;
    TriggerSources m_sources;
    FrontmostMenuResolver m_menus;
    std::unique_ptr<PressOnlyHotkeyRegistrar> m_hotkeyRegistrar;
    std::unique_ptr<RuntimeHotkeyTap> m_hotkeyTap;
    std::map<std::uint32_t, TriggerBinding> m_hotkeyBindings; // press-only ids
    std::vector<TriggerBinding> m_mouseBindings;
    std::vector<TriggerBinding> m_hotkeyBindingList;
    std::map<ButtonCombination, KeyGrabId> m_buttonGrabs;
    std::set<QString> m_excludedAppKeys;
    bool m_suspended = false;
    bool m_stopped = false;
    std::map<QUuid, OperationModeController> m_modeStates;
    // The root whose state each held hotkey's press stepped, by key code, until the key comes up.
    std::map<std::uint16_t, QUuid> m_heldKeyRoots;
    std::optional<QUuid> m_currentRootMenuID;
    std::optional<QUuid> m_globalRootMenuID;
    GlobalMouseMonitor::Token m_mouseMonitor = 0;
    HotkeyHoldTracker m_holdTracker;
    bool m_hotkeyTapAccessRequested = false;
    std::vector<TriggerKind> m_heldElsewhere; // refused at the latest binding
    QTimer m_heldElsewhereRetry;
    std::optional<PendingHold> m_pendingHold;
    QElapsedTimer m_pendingSince;
    QTimer m_holdTimer;
};

} // namespace tessarune
