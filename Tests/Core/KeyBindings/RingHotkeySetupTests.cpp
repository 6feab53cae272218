/*
 * Follows the ring hotkey through start-up, a recording and teardown, with the grab-table facility
 * working on a fake table. Start-up binds a handler but leaves the name disabled, so nothing is
 * grabbed until the name is enabled. Teardown acts on the whole facility and drops the handlers of
 * unrelated names as well.
 */
#include "Core/KeyBindings/RingHotkeySetup.hpp"

#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Support/MacKeyCodes.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t commandShift = 0x120000;

class RingHotkeySetupTest : public ::testing::Test {
protected:
    FakeKeyGrabs grabs;
    GrabTableGlobalHotkeys hotkeys{grabs};
    int emptyHandlerRuns = 0;

    // Start-up: switched off while the triggers are wired, then bound to a handler that does nothing
    // (counted here) and switched off again.
    void startUp() {
        // A name is enabled until told otherwise, so binding the handler first would take the grab
        // at once.
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, false);
        RingHotkeySetup::configure(hotkeys, [this] { ++emptyHandlerRuns; });
        RingHotkeySetup::setRingHotkeyEnabled(hotkeys, false);
    }
};

} // namespace

TEST_F(RingHotkeySetupTest, TheNameIsCommandShiftSpaceByDefault) {
    const GlobalHotkeyName& name = RingHotkeySetup::toggleLurelRing();
    EXPECT_EQ(name.text(), QStringLiteral("toggleLurelRing"));
    EXPECT_EQ(name.defaultCombination(), KeyCombo(macSpace, commandShift));
    // Repeated calls hand out the same object, not an equal copy.
    EXPECT_EQ(&name, &RingHotkeySetup::toggleLurelRing());
}

TEST_F(RingHotkeySetupTest, AfterStartUpThePressReachesNothingUntilARecordingEnablesIt) {
    startUp();
    EXPECT_TRUE(grabs.grabbed().empty());
    EXPECT_FALSE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_EQ(emptyHandlerRuns, 0);

    // A recording starts (off) and stops (on).
    hotkeys.disable({RingHotkeySetup::toggleLurelRing()});
    hotkeys.enable({RingHotkeySetup::toggleLurelRing()});
    EXPECT_EQ(grabs.grabbed(), (std::vector<FakeKeyGrabs::Combination>{{macSpace, commandShift}}));
    EXPECT_TRUE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    // The handler bound at start-up was kept while the name was off, so enabling is enough to
    // reach it.
    EXPECT_EQ(emptyHandlerRuns, 1);

    RingHotkeySetup::setRingHotkeyEnabled(hotkeys, false);
    EXPECT_TRUE(grabs.grabbed().empty());
}

TEST_F(RingHotkeySetupTest, TeardownRemovesTheHandlersOfEveryName) {
    startUp();
    RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
    int otherRuns = 0;
    // A second name with its own grab, to show that teardown is not limited to the ring's name.
    const GlobalHotkeyName other(QStringLiteral("other"), KeyCombo(38, 0x80000));
    hotkeys.onKeyDown(other, [&] { ++otherRuns; });
    ASSERT_EQ(grabs.grabbed().size(), 2u);

    RingHotkeySetup::teardown(hotkeys);
    EXPECT_TRUE(grabs.grabbed().empty());
    EXPECT_FALSE(grabs.fire(macSpace, commandShift, KeyGrabEvent::press));
    EXPECT_FALSE(grabs.fire(38, 0x80000, KeyGrabEvent::press));
    EXPECT_EQ(emptyHandlerRuns + otherRuns, 0);
}
