#pragma once

#include "Features/LurelRing/LurelPanelControlling.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Panel/MenuNavigationStack.hpp"
#include "Features/LurelRing/Panel/RingKeyCaptureTap.hpp"

#include "Data/Runtime/OperationModeController.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "Platform/GlobalMouseMonitor.hpp"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tessarune {

class AppClock;
class DesktopAppIndex;
class DesktopMotionSettings;
class FloatingWindowSupport;
class KeyboardCapture;
class KeyStateReader;
class LurelRingRevealState;
class ScreenLayout;
class ScreenSaverWatch;

// What the panel controller uses of the system. Every pointer must outlive the controller, except
// the optional ones, which may be null.
struct FloatingLurelPanelServices {
    KeyboardCapture* keyboard = nullptr;
    KeyStateReader* keyState = nullptr;
    ScreenLayout* screens = nullptr;
    GlobalMouseMonitor* mouse = nullptr;
    FloatingWindowSupport* window = nullptr; // optional
    // The application in front when the ring opens.
    std::function<std::optional<CapturedTarget>()> captureFrontmost;
    // The Shortcut names of a folder (the Shortcut-folder catalog); never fails.
    std::function<QCoro::Task<QStringList>(QString folder)> shortcutRecipes;
    LurelIconRenderer::FileResolver iconFiles;
    DesktopAppIndex* apps = nullptr;                  // optional
    const DesktopMotionSettings* motion = nullptr;    // optional
    // A ring left open this long without input closes and gives the keyboard back; without a
    // clock it never times out.
    AppClock* clock = nullptr;                        // optional
    double idleTimeoutSeconds = 60;
    // The ring closes at once when the screensaver comes on, so that the locker gets the keyboard.
    ScreenSaverWatch* screenSaver = nullptr;          // optional

    // The input and window parts; the rest stays empty.
    template <class Keyboard>
    static FloatingLurelPanelServices over(Keyboard& keyboard, ScreenLayout& screens, GlobalMouseMonitor& mouse,
                                           FloatingWindowSupport* window) {
        FloatingLurelPanelServices services;
        services.keyboard = &keyboard;
        services.keyState = &keyboard;
        services.screens = &screens;
        services.mouse = &mouse;
        services.window = window;
        return services;
    }
};

// Owns the ring's one panel for the life of the process and everything around showing it: which
// application was in front, placement at the pointer, the ring or list shown, the reveal and close,
// Escape, a click outside, the trigger's release, selection keys, hover, activation and sub-menus.
// While the panel is hidden it runs no timer and listens to no mouse or keyboard event; while it is
// shown, only input wakes it (and the one idle time-out). Main thread only.
class FloatingLurelPanelController final : public QObject, public LurelPanelControlling {
    Q_OBJECT
public:
    static constexpr std::uint16_t escapeKeyCode = 53;
    static constexpr int escapePollMs = 40;
    // Shortcut folders list at most this many Shortcuts; more than a ring holds makes a list.
    static constexpr int folderItemLimit = 24;
    static constexpr int ringSlotCount = 12;

    explicit FloatingLurelPanelController(FloatingLurelPanelServices services, QObject* parent = nullptr);
    ~FloatingLurelPanelController() override;

    // LurelPanelControlling
    bool isVisible() const override { return m_visible; }
    std::optional<CapturedTarget> capturedTarget() const override { return m_capturedTarget; }
    void showMenu(ShowMenuRequest request) override;
    void show(std::vector<MenuItem> items, QString currentMode, int longPressDurationMS,
              RingAppearance ringAppearance) override;
    void update(std::vector<MenuItem> items, QString currentMode) override;
    void reroot(SharedMenu to, SubmenuResolver resolveSubmenu, QString currentMode, std::optional<QString> coreText,
                std::optional<QString> coreIconBundleID) override;
    void hide() override;
    void hideImmediately() override;
    void handleRelease() override;

    // The item under the pointer changed (none: no item); the views report it.
    void updateHoverItem(const std::optional<MenuItem>& item);

    // Paints the panel off screen (start-up): sample rings and lists, its window with the empty ring,
    // then every given menu, so that the icons, glyphs and fonts an open needs are ready before the
    // first open. One step per turn of the loop, each after whatever was queued before it: a trigger
    // that comes meanwhile waits for one step at most, and its open goes before the next step.
    // While a ring is open the steps wait.
    void prewarm(const std::vector<SharedMenu>& menus = {});
    // Whether steps of the warm-up are still to run.
    bool isWarmingMenus() const { return !m_panelStepsToWarm.empty() || !m_menusToWarm.empty(); }
    // Called once the warm-up has run every step it was given, or has given up the rest of them (an
    // item chosen by key meanwhile was announced to readers, who read it after the close).
    std::function<void()> onWarmedUp;
    // Called once a close has ended and the panel is off the screen.
    std::function<void()> onOrderedOut;

    FloatingLurelPanel& panel() { return m_panel; }
    // Closing: hidden for input, still on screen until the close animation ends.
    bool isClosing() const { return !m_visible && m_panel.isVisible() && !m_panel.isPrewarming(); }
    // The items shown last: the current menu's own (shared with its snapshot) or a flat ring's.
    const std::vector<MenuItem>& currentItems() const { return *m_currentItems; }
    const std::optional<MenuNavigationStack>& navigationStack() const { return m_navStack; }
    const std::optional<OperationModeController>& modeState() const { return m_modeController; }
    const std::optional<MenuItem>& hoveredItem() const { return m_hoveredItem; }
    const RingAppearance& ringAppearance() const { return m_ringAppearance; }
    std::shared_ptr<LurelRingRevealState> revealState() const { return m_revealState; }
    bool isKeyCaptureRunning() const { return m_keyTap && m_keyTap->isRunning(); }
    bool isEscapePollRunning() const { return m_escapePoll.isActive(); }
    bool isClosePending() const { return m_closeTimer.isActive(); }
    bool isIdleWatchRunning() const { return m_idleWatchRunning; }

signals:
    // What leaves the panel. An item picked: the panel has closed (or, in the modes that keep it
    // open, stays) before this is emitted.
    void activated(const MenuItem& item);
    void modeSwitchRequested();
    void settingsRequested();
    // Emitted on a later turn of the event loop, after the panel closed.
    void editProfileRequested(std::optional<QUuid> profileID);
    void openDefaultRingRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RootContent;

    // Centred on `pointerAtPress` (device pixels) when given, else on the pointer.
    void showCommon(std::optional<std::vector<MenuItem>> items, const QString& currentMode, int longPressDurationMS,
                    const RingAppearance& ringAppearance, std::optional<QPoint> pointerAtPress = std::nullopt);
    // The first half of every close: hidden for input, nothing of the showing left running.
    // False when the panel was not shown.
    bool beginClose();
    void releaseShowing();
    void orderOut();
    // Runs the warm-up's next step on a later turn of the loop.
    void scheduleWarmStep();
    // Runs the warm-up's next step, and schedules the one after it.
    void prewarmNextStep();
    void warmUpDone();
    void renderFlatRing(const std::vector<MenuItem>& items, const QString& currentMode);
    void renderCurrentMenu();
    void rerenderCurrentMenu();
    void startKeyCapture();
    void startMouseMonitors();
    void removeMouseMonitors();
    void pollEscape();
    // Any input while shown: the idle time-out counts from here.
    void noteInput();
    void startIdleWatch();
    QCoro::Task<> closeWhenIdle(std::stop_token stop);
    void screenSaverChanged(bool active);

    bool handleKeyDown(std::uint16_t keyCode, const QString& characters);
    void handleKeyUp(std::uint16_t keyCode);
    void escapePressed();
    void activate(const MenuItem& item);
    void activateFromFlatRing(const MenuItem& item);
    void pushSubmenu(const QUuid& menuID);
    void pushShortcutFolder(const QString& folder);
    QCoro::Task<> listShortcutFolder(QString folder, QUuid profileID, int generation);
    void requestEditCurrentProfile();
    void requestSettings();
    void coreTapped();
    void handleMouseDown(const GlobalMouseEvent& event);
    void handleMouseUp(const GlobalMouseEvent& event);
    void handleMouseMoved(const GlobalMouseEvent& event);
    QPoint logicalPosition(const GlobalMouseEvent& event) const;

    FloatingLurelPanelServices m_services;
    FloatingLurelPanel m_panel;
    bool m_visible = false;
    std::optional<CapturedTarget> m_capturedTarget;
    int m_lastLongPressDurationMS = 200;
    enum class PanelWarmStep { ring, list, window };
    std::deque<PanelWarmStep> m_panelStepsToWarm;
    bool m_panelWarmUpQueued = false;
    std::deque<SharedMenu> m_menusToWarm;
    QTimer m_warmTimer;
    bool m_choiceAnnounced = false; // an item chosen by key in the ring shown last was announced to readers
    RingAppearance m_ringAppearance;
    SharedMenuItems m_currentItems;
    std::optional<QString> m_rootCoreText;
    std::optional<QString> m_rootCoreIconBundleID;
    std::optional<MenuNavigationStack> m_navStack;
    SubmenuResolver m_resolveSubmenu;
    std::optional<OperationModeController> m_modeController;
    bool m_releaseUsesMouseUp = true;
    std::unique_ptr<RingKeyCaptureTap> m_keyTap;
    int m_showGeneration = 0;
    std::shared_ptr<LurelRingRevealState> m_revealState;
    std::optional<MenuItem> m_hoveredItem;
    EscapeKeyEdge m_escapeEdge;
    QTimer m_escapePoll;
    QTimer m_closeTimer;
    std::chrono::nanoseconds m_lastInput{0};
    std::stop_source m_idleStop;
    bool m_idleWatchRunning = false;
    GlobalMouseMonitor::Token m_clickMonitor = 0;
    GlobalMouseMonitor::Token m_releaseMonitor = 0;
    GlobalMouseMonitor::Token m_motionMonitor = 0;
    // Buttons pressed on the panel itself: their release went to the panel, not to another application.
    unsigned m_buttonsDownInside = 0;
};

} // namespace tessarune
