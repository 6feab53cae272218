#include "LiveSupport.hpp"
#include "RingPanelLiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Support/MacKeyCodes.hpp"

#include <algorithm>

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

// A key pressed while the keyboard is captured is taken whole: stopped with the key still down, the
// capture keeps the keyboard until it comes up, so the window in front gets neither its repeats nor
// its release. A key already down when the capture began keeps its release for the window, and a
// capture started again meanwhile has the key's release.
TEST(RingPanelKeyboardLiveTest, AKeyPressedUnderTheCaptureIsTakenWhole) {
    RingPanelPlatform platform;
    KeyRecorder front;
    ASSERT_TRUE(showFocused(front));
    OtherClient other;
    const xcb_keycode_t seven = key(macSeven), control = key(macCommand), letterA = key(macA);
    other.fakeKey(XCB_KEY_PRESS, control);
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_Control, true) == 1; }));

    std::vector<CapturedKey> keys;
    const auto heard = [&](std::uint16_t macKeyCode, bool pressed) {
        return std::count_if(keys.begin(), keys.end(),
                             [&](const CapturedKey& k) { return k.macKeyCode == macKeyCode && k.pressed == pressed; });
    };
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 1; }));
    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isRunning());
    EXPECT_TRUE(platform.keyboard.isHoldingTakenKeys());
    EXPECT_TRUE(other.keysGrabbedElsewhere());
    other.fakeKey(XCB_KEY_PRESS, seven); // a repeat while held
    other.fakeKey(XCB_KEY_RELEASE, seven);
    ASSERT_TRUE(waitUntil([&] { return !platform.keyboard.isHoldingTakenKeys(); }));
    ASSERT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); })) << "given back";
    other.fakeKey(XCB_KEY_RELEASE, control);
    other.tap({letterA});
    ASSERT_TRUE(waitUntil([&] { return front.count(Qt::Key_A, false) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_7, true) + front.count(Qt::Key_7, false), 0) << "nothing of the taken key";
    EXPECT_EQ(front.count(Qt::Key_Control, false), 1) << "the key down before keeps its release";
    EXPECT_EQ(heard(macSeven, true), 1) << "the handler went with the stop";

    // Started again while the taken key is still down, the new capture has its release.
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    other.fakeKey(XCB_KEY_PRESS, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, true) == 2; }));
    platform.keyboard.stop();
    ASSERT_TRUE(platform.keyboard.isHoldingTakenKeys());
    ASSERT_TRUE(platform.keyboard.start([&](const CapturedKey& k) { keys.push_back(k); }));
    EXPECT_FALSE(platform.keyboard.isHoldingTakenKeys());
    other.fakeKey(XCB_KEY_RELEASE, seven);
    ASSERT_TRUE(waitUntil([&] { return heard(macSeven, false) == 1; }));
    platform.keyboard.stop();
    EXPECT_FALSE(platform.keyboard.isHoldingTakenKeys()) << "nothing left down: given back at once";
    EXPECT_TRUE(waitUntil([&] { return !other.keysGrabbedElsewhere(); }));
    EXPECT_EQ(front.count(Qt::Key_7, true) + front.count(Qt::Key_7, false), 0);
}

} // namespace
