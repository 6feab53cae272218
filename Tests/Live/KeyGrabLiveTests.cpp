#include "LiveSupport.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Platform/ModifierMap.hpp"
#include "Support/MacKeyCodes.hpp"

#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessarune;
using namespace tessarune::live;

namespace {

using namespace test::macKeys;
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
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, recorder()));
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<KeyGrabEvent>{KeyGrabEvent::press, KeyGrabEvent::release}));

    // With Caps Lock on, the Lock variant of the grab answers.
    OtherClient keyboard;
    const xcb_keycode_t capsLock = *KeyCodeMap::xKeycode(macCapsLock);
    keyboard.tap({capsLock});
    events.clear();
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; }));
    keyboard.tap({capsLock});

    // Another combination of the same key is not the grabbed one.
    events.clear();
    ASSERT_TRUE(poster.post(macSpace, 0x100000));
    pump(100); // proves that the table gets nothing
    EXPECT_TRUE(events.empty());
}

TEST_F(KeyGrabLiveTest, HoldingTheKeyRepeatsUntilOneRelease) {
    ASSERT_TRUE(table.hasDetectableAutoRepeat());
    // Option-J (the window manager keeps Option-Space for itself).
    ASSERT_TRUE(table.grab(38, 0x80000, nullptr, recorder()));
    OtherClient keyboard;
    const xcb_keycode_t alt = *KeyCodeMap::xKeycode(macOption);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(macJ);
    keyboard.fakeKey(XCB_KEY_PRESS, alt);
    keyboard.fakeKey(XCB_KEY_PRESS, key);
    // The server's repeat delay is 660 ms by default.
    const bool repeated = waitUntil([&] { return events.size() >= 3; });
    keyboard.fakeKey(XCB_KEY_RELEASE, key);
    keyboard.fakeKey(XCB_KEY_RELEASE, alt);
    ASSERT_TRUE(repeated);
    ASSERT_TRUE(waitUntil([&] { return events.back() == KeyGrabEvent::release; }));
    EXPECT_EQ(events.front(), KeyGrabEvent::press);
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::release), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), KeyGrabEvent::press), 1);
}

TEST_F(KeyGrabLiveTest, ASecondUserOfACombinationIsRefused) {
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, recorder()));
    const auto second = table.grab(macSpace, commandShift | 0x10000, nullptr, {});
    EXPECT_FALSE(second);
    EXPECT_EQ(second.refusal, KeyGrabRefusal::alreadyGrabbed);
    EXPECT_EQ(table.grab(0xffff, 0, nullptr, {}).refusal, KeyGrabRefusal::unsupportedCombination);

    // The first grab still works.
    ASSERT_TRUE(poster.post(macSpace, commandShift));
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; }));
}

TEST_F(KeyGrabLiveTest, ACombinationAnotherApplicationHoldsIsRefusedWithoutHarm) {
    OtherClient other;
    const xcb_keycode_t b = *KeyCodeMap::xKeycode(macB);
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
    const xcb_keycode_t spaceKey = *KeyCodeMap::xKeycode(macSpace);
    const std::uint16_t mask = ModifierMap::xMask(commandShift);

    const auto grab = table.grab(macSpace, commandShift, nullptr, recorder());
    ASSERT_TRUE(grab);
    EXPECT_FALSE(otherClientGrabs(other, spaceKey, mask));
    table.ungrab(grab.id);
    EXPECT_FALSE(table.isGrabbed(macSpace, commandShift));
    EXPECT_TRUE(otherClientGrabs(other, spaceKey, mask | XCB_MOD_MASK_LOCK));
    xcb_ungrab_key(other.xcb(), XCB_GRAB_ANY, other.root(), XCB_MOD_MASK_ANY);
    other.sync();

    auto context = std::make_unique<QObject>();
    ASSERT_TRUE(table.grab(macSpace, commandShift, context.get(), recorder()));
    context.reset();
    EXPECT_FALSE(table.isGrabbed(macSpace, commandShift));
    EXPECT_TRUE(otherClientGrabs(other, spaceKey, mask));
}

namespace {

constexpr xcb_keycode_t numLockKey = 77; // evdev KEY_NUMLOCK + 8

// Moves the NumLock key's modifier bit, as `xmodmap` would (core SetModifierMapping).
void moveNumLock(OtherClient& client, int fromModifier, int toModifier) {
    auto* reply = xcb_get_modifier_mapping_reply(client.xcb(), xcb_get_modifier_mapping(client.xcb()), nullptr);
    ASSERT_TRUE(reply);
    const int per = reply->keycodes_per_modifier;
    std::vector<std::vector<xcb_keycode_t>> modifiers(8);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < per; ++slot) {
            const xcb_keycode_t keycode = keycodes[modifier * per + slot];
            if (keycode != 0 && !(modifier == fromModifier && keycode == numLockKey)) {
                modifiers[size_t(modifier)].push_back(keycode);
            }
        }
    }
    free(reply);
    modifiers[size_t(toModifier)].push_back(numLockKey);
    size_t width = 0;
    for (const auto& keys : modifiers) {
        width = std::max(width, keys.size());
    }
    std::vector<xcb_keycode_t> table(width * 8, 0);
    for (size_t modifier = 0; modifier < 8; ++modifier) {
        std::copy(modifiers[modifier].begin(), modifiers[modifier].end(), table.begin() + long(modifier * width));
    }
    auto* set = xcb_set_modifier_mapping_reply(
        client.xcb(), xcb_set_modifier_mapping(client.xcb(), std::uint8_t(width), table.data()), nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, XCB_MAPPING_STATUS_SUCCESS);
    free(set);
}

// Adds a key to a modifier's keys (core SetModifierMapping, as `xmodmap -e "add ..."`).
void addToModifier(OtherClient& client, xcb_keycode_t keycode, int modifier) {
    auto* reply = xcb_get_modifier_mapping_reply(client.xcb(), xcb_get_modifier_mapping(client.xcb()), nullptr);
    ASSERT_TRUE(reply);
    const int per = reply->keycodes_per_modifier;
    std::vector<std::vector<xcb_keycode_t>> modifiers(8);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    for (int index = 0; index < 8 * per; ++index) {
        if (keycodes[index] != 0) {
            modifiers[size_t(index / per)].push_back(keycodes[index]);
        }
    }
    free(reply);
    modifiers[size_t(modifier)].push_back(keycode);
    size_t width = 0;
    for (const auto& keys : modifiers) {
        width = std::max(width, keys.size());
    }
    std::vector<xcb_keycode_t> table(width * 8, 0);
    for (size_t index = 0; index < 8; ++index) {
        std::copy(modifiers[index].begin(), modifiers[index].end(), table.begin() + long(index * width));
    }
    auto* set = xcb_set_modifier_mapping_reply(
        client.xcb(), xcb_set_modifier_mapping(client.xcb(), std::uint8_t(width), table.data()), nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, XCB_MAPPING_STATUS_SUCCESS);
    free(set);
}

// The modifiers that are on now (pressed or locked).
std::uint16_t modifierState(OtherClient& client) {
    auto* pointer = xcb_query_pointer_reply(client.xcb(), xcb_query_pointer(client.xcb(), client.root()), nullptr);
    const std::uint16_t mask = pointer != nullptr ? pointer->mask : 0;
    free(pointer);
    return mask;
}

void setNumLock(OtherClient& keyboard, std::uint16_t numLockMask, bool on) {
    if (((modifierState(keyboard) & numLockMask) != 0) != on) {
        keyboard.tap({numLockKey});
    }
}

// Command-Shift-Space typed on the keyboard.
void typeCommandShiftSpace(OtherClient& keyboard) {
    keyboard.tap({*KeyCodeMap::xKeycode(macCommand), *KeyCodeMap::xKeycode(macShift), *KeyCodeMap::xKeycode(macSpace)});
}

class KeyboardChangeLiveTest : public KeyGrabLiveTest {
protected:
    void TearDown() override {
        OtherClient keyboard;
        setNumLock(keyboard, connection->numLockMask(), false);
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    }
};

} // namespace

TEST_F(KeyboardChangeLiveTest, HotkeysKeepWorkingWithNumLockOnAfterTheKeyboardChanges) {
    OtherClient keyboard;
    ASSERT_EQ(connection->numLockMask(), XCB_MOD_MASK_2);
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, recorder()));

    // A modifier-map change (core request): NumLock now sets Mod3.
    moveNumLock(keyboard, 4, 5); // from Mod2 to Mod3 (Shift, Lock, Control, Mod1, Mod2, Mod3 ...)
    ASSERT_TRUE(waitUntil([&] { return connection->numLockMask() == XCB_MOD_MASK_3; }));
    setNumLock(keyboard, XCB_MOD_MASK_3, true);
    ASSERT_NE(modifierState(keyboard) & XCB_MOD_MASK_3, 0);
    typeCommandShiftSpace(keyboard);
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; })) << "NumLock on as Mod3";

    // A new keymap (setxkbmap) puts NumLock back on Mod2.
    setNumLock(keyboard, XCB_MOD_MASK_3, false);
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
    ASSERT_TRUE(waitUntil([&] { return connection->numLockMask() == XCB_MOD_MASK_2; }));
    setNumLock(keyboard, XCB_MOD_MASK_2, true);
    ASSERT_NE(modifierState(keyboard) & XCB_MOD_MASK_2, 0);
    events.clear();
    typeCommandShiftSpace(keyboard);
    EXPECT_TRUE(waitUntil([&] { return events.size() == 2; })) << "NumLock on as Mod2 again";

    // The grab no longer holds the stale Mod3 variant: another application may take it.
    EXPECT_TRUE(otherClientGrabs(keyboard, *KeyCodeMap::xKeycode(macSpace), ModifierMap::xMask(commandShift) | XCB_MOD_MASK_3));
    xcb_ungrab_key(keyboard.xcb(), XCB_GRAB_ANY, keyboard.root(), XCB_MOD_MASK_ANY);
    keyboard.sync();
}

// ScrollLock put on a modifier of its own (as xmodmap does), and the modifier the keymap gives
// Mode_switch: with either on, the combination is still the grabbed one. XKB's Mode_switch key
// switches the group without setting its modifier, so the AltGr key, which shares it, sets it here.
TEST_F(KeyboardChangeLiveTest, HotkeysKeepWorkingWithScrollLockOrModeSwitchOn) {
    OtherClient keyboard;
    constexpr xcb_keycode_t scrollLockKey = 78; // evdev KEY_SCROLLLOCK + 8
    constexpr xcb_keycode_t modeSwitchModifierKey = 92; // ISO_Level3_Shift, on Mod5 with Mode_switch
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, recorder()));
    addToModifier(keyboard, scrollLockKey, 5); // Mod3
    ASSERT_TRUE(waitUntil([&] { return connection->scrollLockMask() == XCB_MOD_MASK_3; }));
    ASSERT_EQ(connection->modeSwitchMask(), XCB_MOD_MASK_5) << "the keymap puts Mode_switch on Mod5";

    struct Row {
        const char* name;
        xcb_keycode_t key;
        std::uint16_t mask;
    };
    for (const Row& row : {Row{"ScrollLock", scrollLockKey, XCB_MOD_MASK_3}, Row{"Mode_switch's modifier", modeSwitchModifierKey, XCB_MOD_MASK_5}}) {
        SCOPED_TRACE(row.name);
        events.clear();
        keyboard.fakeKey(XCB_KEY_PRESS, row.key);
        const bool on = (modifierState(keyboard) & row.mask) != 0;
        if (on) {
            typeCommandShiftSpace(keyboard);
        }
        keyboard.fakeKey(XCB_KEY_RELEASE, row.key);
        if ((modifierState(keyboard) & row.mask) != 0) { // a locking key: unlock it for the next tests
            keyboard.tap({row.key});
        }
        ASSERT_TRUE(on) << "holding the key sets its modifier";
        EXPECT_TRUE(waitUntil([&] { return events.size() == 2; }));
        EXPECT_EQ(modifierState(keyboard) & row.mask, 0);
    }
}

TEST_F(KeyGrabLiveTest, APressAfterALostReleaseBeginsANewHold) {
    OtherClient keyboard;
    std::vector<KeyGrabEvent> other;
    ASSERT_TRUE(table.grab(macSpace, commandShift, nullptr, recorder()));
    ASSERT_TRUE(table.grab(11, commandShift, nullptr, [&](KeyGrabEvent event) { other.push_back(event); }));
    const xcb_keycode_t ctrl = *KeyCodeMap::xKeycode(macCommand);
    const xcb_keycode_t shift = *KeyCodeMap::xKeycode(macShift);
    const xcb_keycode_t key = *KeyCodeMap::xKeycode(macSpace);
    const xcb_keycode_t b = *KeyCodeMap::xKeycode(macB);

    // The hold's keyboard grab ends early, so its release goes elsewhere.
    auto pressThenLoseRelease = [&] {
        keyboard.fakeKey(XCB_KEY_PRESS, key);
        ASSERT_TRUE(waitUntil([&] { return !events.empty() && events.back() == KeyGrabEvent::press; }));
        xcb_ungrab_keyboard(connection->xcb(), XCB_CURRENT_TIME);
        connection->sync();
        keyboard.fakeKey(XCB_KEY_RELEASE, key);
        pump(50); // proves that the release does not reach the table
        ASSERT_EQ(events.back(), KeyGrabEvent::press) << "the release did not reach the table";
    };
    keyboard.fakeKey(XCB_KEY_PRESS, ctrl);
    keyboard.fakeKey(XCB_KEY_PRESS, shift);

    // Pressing another grabbed key finds the first one up: its hold ends.
    pressThenLoseRelease();
    keyboard.tap({b});
    ASSERT_TRUE(waitUntil([&] { return other.size() == 2; }));
    EXPECT_EQ(events, (std::vector<KeyGrabEvent>{KeyGrabEvent::press, KeyGrabEvent::release}));

    // Pressing the same key again, later than any repeat could come, is a new press, not a repeat.
    events.clear();
    pressThenLoseRelease();
    pump(1000); // the time itself is what is tested: longer than the server's repeat delay
    keyboard.tap({key});
    keyboard.fakeKey(XCB_KEY_RELEASE, shift);
    keyboard.fakeKey(XCB_KEY_RELEASE, ctrl);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<KeyGrabEvent>{KeyGrabEvent::press, KeyGrabEvent::release, KeyGrabEvent::press,
                                                 KeyGrabEvent::release}));
}
