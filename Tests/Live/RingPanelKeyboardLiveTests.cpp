#include "LiveSupport.hpp"
#include "RingPanelLiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Support/MacKeyCodes.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

constexpr std::uint16_t key1 = 18;
using namespace test::macKeys;
constexpr std::uint64_t command = 1ull << 20;
constexpr std::uint64_t shift = 1ull << 17;

TEST(RingPanelKeyboardLiveTest, CapturedKeysTypeWithoutModifiersAndLeaveBoundTriggersAlone) {
    RingPanelPlatform platform;
    XTestKeyEventPoster poster{platform.connection};
    int triggerPresses = 0;
    ASSERT_TRUE(platform.triggers.grab(macSpace, command | shift, nullptr, [&](KeyGrabEvent event) {
        triggerPresses += event == KeyGrabEvent::press ? 1 : 0;
    }));
    std::vector<CapturedKey> keys;
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& key) { keys.push_back(key); }));

    // Command-1 types "1"; Shift still counts ("A"); a bound trigger goes to its own handler.
    ASSERT_TRUE(poster.post(key1, command));
    ASSERT_TRUE(poster.post(macA, shift));
    ASSERT_TRUE(poster.post(macSpace, command | shift));
    ASSERT_TRUE(waitUntil([&] { return triggerPresses == 1; }));
    pump(100); // proves that the trigger's key is not captured as well
    std::vector<QString> typed;
    int capturedSpaces = 0;
    for (const CapturedKey& key : keys) {
        if (key.pressed && !key.characters.isEmpty()) {
            typed.push_back(key.characters);
        }
        capturedSpaces += key.pressed && key.macKeyCode == macSpace ? 1 : 0;
    }
    EXPECT_EQ(typed, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("A")}));
    EXPECT_EQ(capturedSpaces, 0);

    // The key state reads the server, not events.
    OtherClient other;
    const xcb_keycode_t escape = *KeyCodeMap::xKeycode(macEscape);
    EXPECT_FALSE(platform.keyboard.isKeyDown(53));
    other.fakeKey(XCB_KEY_PRESS, escape);
    EXPECT_TRUE(platform.keyboard.isKeyDown(53));
    other.fakeKey(XCB_KEY_RELEASE, escape);
    EXPECT_FALSE(platform.keyboard.isKeyDown(53));

    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isRunning());
    platform.keyboard.stop(); // twice is fine
}

// A keypad digit types its digit while Num Lock is on, as in any other application, and nothing
// while it is off (the key then moves: KP_End).
TEST(RingPanelKeyboardLiveTest, AKeypadDigitTypesItsDigitOnlyUnderNumLock) {
    RingPanelPlatform platform;
    XTestKeyEventPoster poster{platform.connection};
    std::vector<CapturedKey> keys;
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& key) { keys.push_back(key); }));
    const auto typedBy = [&](std::uint16_t macKeyCode) {
        for (const CapturedKey& key : keys) {
            if (key.pressed && key.macKeyCode == macKeyCode) {
                return std::optional<QString>(key.characters);
            }
        }
        return std::optional<QString>();
    };

    // The poster turns Num Lock on for a keypad digit, as a person with Num Lock on types it.
    ASSERT_TRUE(poster.post(macKeypad1, 0));
    ASSERT_TRUE(waitUntil([&] { return typedBy(macKeypad1).has_value(); }));
    EXPECT_EQ(*typedBy(macKeypad1), QStringLiteral("1"));

    // Pressed by another client with Num Lock off, the same key types nothing.
    keys.clear();
    OtherClient other;
    const xcb_keycode_t keypad2 = *KeyCodeMap::xKeycode(macKeypad2);
    other.fakeKey(XCB_KEY_PRESS, keypad2);
    other.fakeKey(XCB_KEY_RELEASE, keypad2);
    ASSERT_TRUE(waitUntil([&] { return typedBy(macKeypad2).has_value(); }));
    EXPECT_EQ(*typedBy(macKeypad2), QString());
    platform.keyboard.stop();
}

} // namespace
