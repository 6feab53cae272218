#include "LiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/ModifierMap.hpp"

#include <QObject>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessarune;
using namespace tessarune::live;

namespace {

constexpr std::uint16_t space = 49;
constexpr std::uint64_t commandShift = 0x120000;

class KeyGrabLiveTest : public ::testing::Test {
protected:
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    KeyGrabTable table{connection};
    XTestKeyEventPoster poster{connection};
    std::vector<KeyGrabEvent> events;

    GlobalKeyGrabs::Handler recorder() {
        return [this](KeyGrabEvent event) { events.push_back(event); };
    }
};

bool otherClientGrabs(OtherClient& other, xcb_keycode_t keycode, std::uint16_t modifiers) {
    xcb_generic_error_t* error = xcb_request_check(
        other.xcb(), xcb_grab_key_checked(other.xcb(), 0, other.root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC));
    const bool granted = error == nullptr;
    free(error);
    return granted;
}

} // namespace

TEST_F(KeyGrabLiveTest, AGrabbedCombinationDeliversPressAndReleaseWhateverTheLocks) {
    ASSERT_TRUE(table.grab(space, commandShift, nullptr, recorder()));
    ASSERT_TRUE(poster.post(space, commandShift));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<KeyGrabEvent>{KeyGrabEvent::press, KeyGrabEvent::release}));

    // With Caps Lock on, the Lock variant of the grab answers.
    OtherClient keyboard;
    const xcb_keycode_t capsLock = *KeyCodeMap::xKeycode(57);
    keyboard.fakeKey(XCB_KEY_PRESS, capsLock);
    keyboard.fakeKey(XCB_KEY_RELEASE, capsLock);
    events.clear();
    ASSERT_TRUE(poster.post(space, commandShift));
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; }));
    keyboard.fakeKey(XCB_KEY_PRESS, capsLock);
    keyboard.fakeKey(XCB_KEY_RELEASE, capsLock);

    // Another combination of the same key is not the grabbed one.
    events.clear();
    ASSERT_TRUE(poster.post(space, 0x100000));
    pump(100);
    EXPECT_TRUE(events.empty());
}

TEST_F(KeyGrabLiveTest, HoldingTheKeyRepeatsUntilOneRelease) {
    ASSERT_TRUE(table.hasDetectableAutoRepeat());
    // Option-J (the window manager keeps Option-Space for itself).
    ASSERT_TRUE(table.grab(38, 0x80000, nullptr, recorder()));
    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(58);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(38);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    keyboard.fakeKey(XCB_KEY_PRESS, key);
    // The server's repeat delay is 660 ms by default.
    const bool repeated = waitUntil([&] { return events.size() >= 3; }, 3000);
    keyboard.fakeKey(XCB_KEY_RELEASE, key);
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(waitUntil([&] { return events.back() == KeyGrabEvent::release; }));
    EXPECT_EQ(events.front(), KeyGrabEvent::press);
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::release), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::press), 1);
}

TEST_F(KeyGrabLiveTest, ASecondUserOfACombinationIsRefused) {
    ASSERT_TRUE(table.grab(space, commandShift, nullptr, recorder()));
    const auto second = table.grab(space, commandShift | 0x10000, nullptr, {});
    EXPECT_FALSE(second);
    EXPECT_EQ(second.refusal, KeyGrabRefusal::alreadyGrabbed);
    EXPECT_EQ(table.grab(0xffff, 0, nullptr, {}).refusal, KeyGrabRefusal::unsupportedCombination);

    // The first grab still works.
    ASSERT_TRUE(poster.post(space, commandShift));
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; }));
}

TEST_F(KeyGrabLiveTest, ACombinationAnotherApplicationHoldsIsRefusedWithoutHarm) {
    OtherClient other;
    const xcb_keycode_t b = *KeyCodeMap::xKeycode(11);
    const std::uint64_t commandOption = 0x180000;
    // The other application holds only the NumLock variant: the whole combination is refused, and
    // the variants that were granted meanwhile are given back.
    const std::uint16_t numLock = connection->numLockMask();
    ASSERT_NE(numLock, 0);
    ASSERT_TRUE(otherClientGrabs(other, b, ModifierMap::xMask(commandOption) | numLock));

    const auto refused = table.grab(11, commandOption, nullptr, recorder());
    EXPECT_EQ(refused.refusal, KeyGrabRefusal::grabbedByAnotherClient);
    EXPECT_FALSE(table.isGrabbed(11, commandOption));
    EXPECT_TRUE(connection->isAvailable());
    EXPECT_TRUE(otherClientGrabs(other, b, ModifierMap::xMask(commandOption)));

    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();
    EXPECT_TRUE(table.grab(11, commandOption, nullptr, recorder()));
}

TEST_F(KeyGrabLiveTest, UngrabAndTheEndOfTheContextReleaseTheKey) {
    OtherClient other;
    const xcb_keycode_t spaceKey = *KeyCodeMap::xKeycode(space);
    const std::uint16_t mask = ModifierMap::xMask(commandShift);

    const auto grab = table.grab(space, commandShift, nullptr, recorder());
    ASSERT_TRUE(grab);
    EXPECT_FALSE(otherClientGrabs(other, spaceKey, mask));
    table.ungrab(grab.id);
    EXPECT_FALSE(table.isGrabbed(space, commandShift));
    EXPECT_TRUE(otherClientGrabs(other, spaceKey, mask | XCB_MOD_MASK_LOCK));
    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();

    auto context = std::make_unique<QObject>();
    ASSERT_TRUE(table.grab(space, commandShift, context.get(), recorder()));
    context.reset();
    EXPECT_FALSE(table.isGrabbed(space, commandShift));
    EXPECT_TRUE(otherClientGrabs(other, spaceKey, mask));
}
