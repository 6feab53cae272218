#include "Features/LurelRing/Panel/RingKeyCaptureTap.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

// A key recorder that takes the keyboard while the ring's tap still runs owns the grab from then on:
// the ring closing afterwards must not give it back under the recorder.
TEST(RingKeyCaptureTap, AStopAfterAnotherTookTheKeyboardLeavesTheirGrab) {
    FakeKeyboardCapture keyboard;
    std::vector<std::uint16_t> ringKeys;
    RingKeyCaptureTap tap(keyboard);
    ASSERT_TRUE(tap.start([&](std::uint16_t code, const QString&) {
        ringKeys.push_back(code);
        return true;
    }));
    ASSERT_TRUE(keyboard.press(18, QStringLiteral("1")));
    EXPECT_EQ(ringKeys, std::vector<std::uint16_t>{18});

    int recorded = 0;
    ASSERT_TRUE(keyboard.start([&](const CapturedKey&) { ++recorded; }));
    tap.stop();
    EXPECT_TRUE(keyboard.isRunning()) << "the recorder keeps the keyboard";
    EXPECT_EQ(keyboard.stopCount, 0);
    ASSERT_TRUE(keyboard.press(19, QStringLiteral("2")));
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(ringKeys.size(), 1u);

    // Its own grab it still gives back, also when it stops from inside its own key handler.
    keyboard.stop();
    RingKeyCaptureTap closing(keyboard);
    ASSERT_TRUE(closing.start([&](std::uint16_t, const QString&) {
        closing.stop();
        return true;
    }));
    ASSERT_TRUE(keyboard.press(53));
    EXPECT_FALSE(keyboard.isRunning());
    EXPECT_FALSE(closing.isRunning());
}
