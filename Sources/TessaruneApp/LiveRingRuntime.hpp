#pragma once

#include "Features/LurelRing/Browser/BrowserSiteReader.hpp"
#include "TessaruneApp/RingRuntime.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace tessarune {

class ApplicationRoot;
class BrowserWindowNotes;
class FloatingLurelPanelController;
class LurelTriggerCoordinator;
class TriggerRegistry;

// The ring runtime the program runs: the one panel, the trigger registry that opens it (choosing the
// menu from the root's menus controller and the browser's site) and the older board coordinator,
// over the display the application root was given. The
// panel is made and painted off screen on the loop's turn after the first binding of the triggers
// (its views load fonts, which the triggers need not wait for), its menus on the turns after that,
// so that the first open costs no more than later ones; a trigger that comes sooner makes the panel
// then, or waits for one menu's painting. Main thread only; made after the root and gone before it.
class LiveRingRuntime final : public RingRuntime {
public:
    explicit LiveRingRuntime(ApplicationRoot& root);
    ~LiveRingRuntime() override;

    void show(std::vector<MenuItem> items, QString currentMode, int64_t longPressDurationMS,
              RingAppearance ringAppearance) override;
    std::optional<CapturedTarget> capturedTarget() const override;

    void setMenuNavigator(MenusController& menus) override;
    int64_t longPressDurationMS() const override;
    void setLongPressDurationMS(int64_t ms) override;
    void setRingAppearance(RingAppearance appearance) override;
    void setExcludedAppKeys(QSet<QString> keys) override;
    void rebind(const std::vector<Menu>& menus) override;
    void handleCoreSwitch() override;
    void openDefaultRing() override;
    void stop() override;

    bool isKnownBrowser(const std::optional<QString>& appKey) const override;

    void setCoordinatorItems(std::vector<MenuItem> items) override;
    void updateCoordinatorLongPressDurationMS(int64_t ms) override;
    void updateCoordinatorRingAppearance(RingAppearance appearance) override;
    void whenFirstFrameDrawn(std::function<void()> then) override;
    void whenWarmedUp(std::function<void()> then) override;

    // Made on first use.
    FloatingLurelPanelController& panel();
    TriggerRegistry& registry() { return *m_registry; }
    LurelTriggerCoordinator& coordinator() { return *m_coordinator; }

private:
    class PanelOnDemand;

    void installForwarders();
    void installPanelForwarders(FloatingLurelPanelController& panel);
    void installCoordinatorResolvers();
    // Runs what waited for the first frame (and, with `warm`, lets what waits for the whole warm-up
    // follow).
    void release(bool warm);
    // Runs what waited for the whole warm-up on a later turn, unless a ring is open by then.
    void scheduleAfterWarmUp();
    void runAfterWarmUp();

    ApplicationRoot& m_root;
    LiveBrowserSiteReader m_sites;
    std::unique_ptr<FloatingLurelPanelController> m_panel; // null until first used
    // What the registry and the coordinator drive; it makes the panel when a ring is to be shown.
    std::unique_ptr<PanelOnDemand> m_panelOnDemand;
    std::unique_ptr<TriggerRegistry> m_registry;
    std::unique_ptr<LurelTriggerCoordinator> m_coordinator;
    std::unique_ptr<BrowserWindowNotes> m_browserWindowNotes; // null without a watch of the active window
    bool m_prewarmed = false;
    bool m_firstFrameDrawn = false;
    bool m_warmedUp = false;
    std::vector<std::function<void()>> m_afterFirstFrame;
    std::vector<std::function<void()>> m_afterWarmUp;
};

} // namespace tessarune
