/*
 * Checks how key combinations become hotkeys over a fake grab table: a tap that follows a key down
 * and up, a registrar that numbers its combinations and reports presses only, and an older ring
 * hotkey that shares its combination with a menu trigger. The tests send key events with
 * grabs.fire() and read back the signals, the panel or the table itself. In the ownership test
 * both sides claim from the same table, so the order of their claims is varied.
 */
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/RuntimeHotkeyTap.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>


using namespace tessarune;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t commandShift = 0x120000;

} // namespace

TEST(RuntimeHotkeyTap, GrabsEachCombinationOnceAndKeepsHoldsAcrossChanges) {
    FakeKeyGrabs grabs;
    RuntimeHotkeyTap tap(grabs);
    EXPECT_EQ(tap.setCombinations({KeyCombo(macSpace, commandShift)}), 0u); // not started
    std::vector<std::tuple<std::uint16_t, std::uint64_t, bool>> seen;
    QObject::connect(&tap, &RuntimeHotkeyTap::keyEvent,
                     [&](std::uint16_t key, std::uint64_t flags, bool down) { seen.emplace_back(key, flags, down); });
    ASSERT_TRUE(tap.start());
    // Four combinations make two grabs: the second differs from the first only by the bit 0x10000
    // and counts as the same one, and the empty KeyCombo(0, 0) is passed over.
    EXPECT_EQ(tap.setCombinations({KeyCombo(macSpace, commandShift), KeyCombo(macSpace, commandShift | 0x10000),
                                   KeyCombo(0, 0), KeyCombo(40, 0x80000)}),
              2u);
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::repeat));
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::release));
    // A repeat is reported as another key down, so press, repeat and release give true, true,
    // false.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::uint16_t, std::uint64_t, bool>>{
                        {macSpace, commandShift, true}, {macSpace, commandShift, true}, {macSpace, commandShift, false}}));

    // The list replaces the former one: what is missing from it is let go, and what stands in both
    // stays grabbed.
    tap.setCombinations({KeyCombo(40, 0x80000)});
    EXPECT_FALSE(grabs.isGrabbed(macSpace, commandShift));
    EXPECT_TRUE(grabs.isGrabbed(40, 0x80000));
    tap.stop();
    EXPECT_TRUE(grabs.grabbed().empty());
    EXPECT_FALSE(tap.isRunning());
    // Started again, it grabs anew.
    ASSERT_TRUE(tap.start());
    EXPECT_EQ(tap.setCombinations({KeyCombo(macSpace, commandShift)}), 1u);
    tap.stop();

    // A table that cannot follow holds refuses the full path.
    grabs.holds = false;
    EXPECT_FALSE(tap.start());
}

TEST(PressOnlyHotkeyRegistrar, NumbersRegistrationsWithoutReuseAndReportsPressesOnly) {
    FakeKeyGrabs grabs;
    // Marks this combination as held by someone else, so that registering it below is refused.
    grabs.takenElsewhere.push_back({11, 0x100000});
    PressOnlyHotkeyRegistrar registrar(grabs);
    std::vector<std::uint32_t> fired;
    QObject::connect(&registrar, &PressOnlyHotkeyRegistrar::fired, [&](std::uint32_t id) { fired.push_back(id); });

    EXPECT_EQ(registrar.registerCombo(KeyCombo(0, 0)), std::nullopt); // uses no id
    EXPECT_EQ(registrar.registerCombo(KeyCombo(macSpace, commandShift)), 1u);
    EXPECT_EQ(registrar.registerCombo(KeyCombo(11, 0x100000)), std::nullopt); // refused, id 2 used up
    EXPECT_EQ(registrar.registerCombo(KeyCombo(40, 0)), 3u);
    grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
    grabs.fire(macSpace, commandShift, KeyGrabEvent::repeat);
    grabs.fire(macSpace, commandShift, KeyGrabEvent::release);
    // Three events, one report: the repeat and the release are swallowed.
    EXPECT_EQ(fired, std::vector<std::uint32_t>{1});

    registrar.unregisterAll();
    EXPECT_TRUE(grabs.grabbed().empty());
    // unregisterAll() frees the grabs but does not reset the numbering. Ids 1 to 3 are spent, so
    // the same combination now gets 4, and an id kept from before cannot name a newer
    // registration.
    EXPECT_EQ(registrar.registerCombo(KeyCombo(macSpace, commandShift)), 4u);
}

namespace {

// The older ring hotkey and a menu trigger on its default combination, over one grab table.
struct OwnershipRig {
    // Members are built in this order and destroyed in reverse. The panel, the grabs and noMenus
    // must stand above the registry, whose initialiser uses them, and the grabs above hotkeys.
    test::RecordingLurelPanel panel;
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    int oldHotkeyPresses = 0;
    Menu menu{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main")};
    std::unique_ptr<MenusController> controller;
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry{panel, TriggerSources{&grabs, nullptr, nullptr, {}}, noMenus.resolver()};

    OwnershipRig() {
        // With no combination of its own, the older hotkey falls back to its default, which is the
        // one the trigger below uses.
        hotkeys.setCombination(RingHotkeySetup::toggleLurelRing(), std::nullopt);
        menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)),
                                 OperationMode::click)};
        controller = MenusController::preview({}, {menu});
        registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    }
    void enableOldHotkey() {
        // The handler goes in before the hotkey is switched on, so no press can arrive without
        // one.
        RingHotkeySetup::configure(hotkeys, [this] { ++oldHotkeyPresses; });
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
    }
    // Presses and lets go of the combination; answers whether the ring opened.
    bool press() {
        // The panel keeps its record of calls after closing, so an opening shows as a rise in the
        // count. Closing at the end lets the next press start from a hidden ring.
        const int before = panel.count(test::RecordingLurelPanel::Call::showMenu);
        grabs.fire(macSpace, commandShift, KeyGrabEvent::press);
        grabs.fire(macSpace, commandShift, KeyGrabEvent::release);
        test::drainEvents();
        panel.close();
        return panel.count(test::RecordingLurelPanel::Call::showMenu) > before;
    }
};

} // namespace

// The menu trigger owns the combination whichever side grabbed it first; the older hotkey waits
// and gets it back once no trigger uses it.
TEST(RingHotkeyOwnership, TheTriggerOwnsTheCombinationAndTheOlderHotkeyWaits) {
    for (const bool oldHotkeyFirst : {true, false}) {
        SCOPED_TRACE(oldHotkeyFirst ? "older hotkey first" : "trigger first");
        OwnershipRig rig;
        if (oldHotkeyFirst) {
            rig.enableOldHotkey();
            // Makes sure the older hotkey really holds the grab, so that the rebind below has to
            // take it over.
            ASSERT_TRUE(rig.grabs.isGrabbed(macSpace, commandShift));
            rig.registry.rebind({rig.menu});
        } else {
            rig.registry.rebind({rig.menu});
            rig.enableOldHotkey();
        }
        EXPECT_TRUE(rig.press());
        EXPECT_EQ(rig.oldHotkeyPresses, 0);

        // Switching the older hotkey off and on again (around a recording) changes nothing.
        RingHotkeySetup::setRingHotkeyEnabled(rig.hotkeys, false);
        RingHotkeySetup::setRingHotkeyEnabled(rig.hotkeys, true);
        rig.registry.rebind({rig.menu});
        EXPECT_TRUE(rig.press());
        EXPECT_EQ(rig.oldHotkeyPresses, 0);

        // The trigger goes: the older hotkey answers again.
        rig.registry.rebind({});
        EXPECT_FALSE(rig.press());
        // Exactly one: the two earlier presses went to the trigger and are not made up for now.
        EXPECT_EQ(rig.oldHotkeyPresses, 1);
    }
}
