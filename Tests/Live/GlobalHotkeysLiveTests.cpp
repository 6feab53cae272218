/*
 * Drives one global hotkey through a real key grab: the handler is configured, the name enabled,
 * and a synthetic key chord posted over the same X11 connection the grab table uses. A counter
 * shows what reached the handler, first while enabled, then after disabling.
 */
#include "LiveSupport.hpp"

#include "Core/KeyBindings/RingHotkeySetup.hpp"
#include "Core/KeyBindings/GrabTableGlobalHotkeys.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(GlobalHotkeysLiveTest, ThePressReachesTheHandlerOnlyWhileTheNameIsEnabled) {
    auto connection = std::make_shared<X11Connection>();
    KeyGrabTable table(connection);
    XTestKeyEventPoster poster(connection);
    GrabTableGlobalHotkeys hotkeys(table);
    const GlobalHotkeyName& name = RingHotkeySetup::toggleLurelRing();
    int presses = 0;

    RingHotkeySetup::configure(hotkeys, [&] { ++presses; });
    RingHotkeySetup::setRingHotkeyEnabled(hotkeys, true);
    // Checked before posting, so a missing grab fails here rather than as a timeout below.
    ASSERT_TRUE(table.isGrabbed(49, 0x120000));
    ASSERT_TRUE(poster.post(49, 0x120000));
    ASSERT_TRUE(waitUntil([&] { return presses == 1; }));
    pump(100); // proves that the release runs nothing
    EXPECT_EQ(presses, 1) << "the release runs nothing";

    hotkeys.disable({name});
    EXPECT_FALSE(table.isGrabbed(49, 0x120000));
    ASSERT_TRUE(poster.post(49, 0x120000));
    pump(150); // proves that a disabled hotkey runs nothing
    // Still 1 from the first chord; a second delivery would make it 2.
    EXPECT_EQ(presses, 1);
}
