/*
 * Runs one menu, bound to a hotkey and to the plain middle button, through a TriggerRegistry and a
 * FloatingLurelPanelController, with fakes for the platform beneath them. Key events enter through
 * the fake grabs, and the event loop is drained before the panel's visibility and the menu's
 * stored phase are read. Registry and panel share one fake mouse monitor.
 */
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/Fake/FakeFloatingWindowSupport.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t commandShift = 0x120000;

} // namespace

// The registry driving the real panel: a mouse trigger re-opens a shown ring in one go, and a close
// by the panel itself ends the registry's state of the shown menu.
TEST(RegistryWithPanel, ReopensAtThePointerAndForgetsStatesWhenThePanelCloses) {
    // The panel and the registry are given the addresses of these fakes, so the fakes are declared
    // first and destroyed last.
    FakeKeyboardCapture keyboard;
    FakeScreenLayout screens;
    FakeGlobalMouseMonitor mouse;
    FakeFloatingWindowSupport window;
    FakeKeyGrabs grabs;
    FloatingLurelPanelServices services;
    services.keyboard = &keyboard;
    services.keyState = &keyboard;
    services.screens = &screens;
    services.mouse = &mouse;
    services.window = &window;
    services.captureFrontmost = [] { return CapturedTarget{4242, QStringLiteral("editor")}; };
    FloatingLurelPanelController panel(services);

    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main"));
    menu.items = {MenuItem(QUuid::createUuid(), QStringLiteral("One"), LurelIcon::sfSymbol(QStringLiteral("star")),
                           Action::urlOpen(QStringLiteral("https://x.test")), 0)};
    menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)), OperationMode::click),
                     Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::click)};
    auto controller = MenusController::preview({}, {menu});
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry(panel, TriggerSources{&grabs, &mouse, nullptr, {}}, noMenus.resolver());
    // Without a navigator a firing opens nothing, so it is set before any key is sent.
    registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    registry.rebind({menu});

    grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
    test::drainEvents();
    ASSERT_TRUE(panel.isVisible());
    // In click mode the press alone leads to openReleased; no release has been sent yet. at()
    // throws if the menu has no state.
    ASSERT_EQ(registry.modeStates().at(menu.id()).phase, TriggerPhase::openReleased);

    mouse.send(GlobalMouseEvent{GlobalMouseEvent::Kind::down, 2, QPoint(300, 300), 0});
    test::drainEvents();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(registry.modeStates().at(menu.id()).phase, TriggerPhase::openReleased);

    // No events are drained after this call, so the states must be gone by the time it returns.
    panel.hideImmediately();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(registry.modeStates().empty());
    // Ends the hotkey hold begun by the first press.
    grabs.fire(macSpace, commandShift, KeyGrabEvent::release);
}
