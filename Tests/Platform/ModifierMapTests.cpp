/*
 * Checks the translation of modifier flags to X masks, Qt modifiers and key codes, and back.
 * Tables hold the pairs that must match in both directions, and separate checks cover input that
 * has no counterpart.
 */
#include "Platform/KeyCodeMap.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Platform/ModifierMap.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

constexpr std::uint64_t shift = EventFlags::maskShift;
constexpr std::uint64_t control = EventFlags::maskControl;
constexpr std::uint64_t option = EventFlags::maskAlternate;
constexpr std::uint64_t command = EventFlags::maskCommand;

} // namespace

// The four modifiers combine bit by bit: all of them together give the X mask 1 + 4 + 8 + 64 = 77.
// Each row is read both ways, so no two modifiers may share a bit.
TEST(ModifierMap, CommandIsCtrlControlIsSuperOptionIsAlt) {
    struct Case {
        std::uint64_t flags;
        std::uint16_t xMask;
        Qt::KeyboardModifiers qt;
    };
    const Case cases[] = {
        {0, 0, Qt::NoModifier},
        {shift, 1, Qt::ShiftModifier},
        {command, 4, Qt::ControlModifier},
        {option, 8, Qt::AltModifier},
        {control, 64, Qt::MetaModifier},
        {shift | control | option | command, 1 | 4 | 8 | 64,
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModifierMap::xMask(c.flags), c.xMask) << c.flags;
        EXPECT_EQ(ModifierMap::flagsFromXMask(c.xMask), c.flags) << c.flags;
        EXPECT_EQ(ModifierMap::qtModifiers(c.flags), c.qt) << c.flags;
        EXPECT_EQ(ModifierMap::flagsFromQt(c.qt), c.flags) << c.flags;
    }
}

// Unknown bits are dropped without spoiling the known ones. In the X mask below, bit 1 alone
// survives and gives shift.
TEST(ModifierMap, IgnoresLocksAndEveryOtherBit) {
    // Caps Lock, numeric pad, Function and the device-dependent low bits have no X or Qt counterpart here.
    EXPECT_EQ(ModifierMap::xMask(EventFlags::maskAlphaShift | 0x200000 | 0x800000 | 0x100 | 0x1 | command), 4);
    EXPECT_EQ(ModifierMap::qtModifiers(EventFlags::maskAlphaShift | 0x800000), Qt::NoModifier);
    // Lock, NumLock (Mod2), Mod3, Mod5 and the button masks.
    EXPECT_EQ(ModifierMap::flagsFromXMask(2 | 16 | 32 | 128 | 0x100 | 0x1F00 | 1), shift);
    EXPECT_EQ(ModifierMap::flagsFromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier | Qt::AltModifier), option);
}

TEST(ModifierMap, ModifierKeysOnBothSides) {
    struct Case {
        std::uint64_t flag;
        std::uint16_t leftMac, rightMac;
        std::uint8_t leftX, rightX; // Control_L/R, Super_L/R, Alt_L/R, Shift_L/R as xmodmap shows them
    };
    // Left and right differ in key code but share one flag, so the way back from a key loses the
    // side.
    const Case cases[] = {
        {command, 55, 54, 37, 105},
        {control, 59, 62, 133, 134},
        {option, 58, 61, 64, 108},
        {shift, 56, 60, 50, 62},
    };
    for (const Case& c : cases) {
        const auto keys = ModifierMap::keysOf(c.flag);
        // Ends the test before an empty result is read below.
        ASSERT_TRUE(keys.has_value()) << c.flag;
        EXPECT_EQ(keys->left, c.leftMac);
        EXPECT_EQ(keys->right, c.rightMac);
        EXPECT_EQ(KeyCodeMap::xKeycode(keys->left), c.leftX);
        EXPECT_EQ(KeyCodeMap::xKeycode(keys->right), c.rightX);
        EXPECT_EQ(ModifierMap::flagOfKey(c.leftMac), c.flag);
        EXPECT_EQ(ModifierMap::flagOfKey(c.rightMac), c.flag);
    }
    // A pair of keys exists for exactly one modifier, so nothing, a combination and a lock have
    // none.
    EXPECT_FALSE(ModifierMap::keysOf(0).has_value());
    EXPECT_FALSE(ModifierMap::keysOf(shift | command).has_value());
    EXPECT_FALSE(ModifierMap::keysOf(EventFlags::maskAlphaShift).has_value());
    // Zero is the answer for a key that is no modifier.
    for (std::uint16_t key : {57, 63, 0, 49, 53}) { // Caps Lock, Function and ordinary keys
        EXPECT_EQ(ModifierMap::flagOfKey(key), 0u) << key;
    }
}
