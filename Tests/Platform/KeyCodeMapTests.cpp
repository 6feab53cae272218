#include "Platform/KeyCodeMap.hpp"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <map>
#include <memory>
#include <set>
#include <string>

using namespace tessarune;

namespace {

// What each macOS key code is, written as the X keysym that the key at that place gives (unshifted)
// on a US keyboard. Covers every named key code plus F1, F2, F4 and the modifier keys.
const std::map<std::uint16_t, std::string> expectedKeysyms = {
    {0, "a"},          {1, "s"},          {2, "d"},          {3, "f"},
    {4, "h"},          {5, "g"},          {6, "z"},          {7, "x"},
    {8, "c"},          {9, "v"},          {11, "b"},         {12, "q"},
    {13, "w"},         {14, "e"},         {15, "r"},         {16, "y"},
    {17, "t"},         {18, "1"},         {19, "2"},         {20, "3"},
    {21, "4"},         {22, "6"},         {23, "5"},         {24, "equal"},
    {25, "9"},         {26, "7"},         {27, "minus"},     {28, "8"},
    {29, "0"},         {30, "bracketright"}, {31, "o"},      {32, "u"},
    {33, "bracketleft"}, {34, "i"},       {35, "p"},         {36, "Return"},
    {37, "l"},         {38, "j"},         {39, "apostrophe"}, {40, "k"},
    {41, "semicolon"}, {42, "backslash"}, {43, "comma"},     {44, "slash"},
    {45, "n"},         {46, "m"},         {47, "period"},    {48, "Tab"},
    {49, "space"},     {50, "grave"},     {51, "BackSpace"}, {53, "Escape"},
    {54, "Control_R"}, {55, "Control_L"}, {56, "Shift_L"},   {57, "Caps_Lock"},
    {58, "Alt_L"},     {59, "Super_L"},   {60, "Shift_R"},   {61, "Alt_R"},
    {62, "Super_R"},   {96, "F5"},        {97, "F6"},        {98, "F7"},
    {99, "F3"},        {100, "F8"},       {101, "F9"},       {103, "F11"},
    {109, "F10"},      {111, "F12"},      {115, "Home"},     {116, "Prior"},
    {117, "Delete"},   {118, "F4"},       {119, "End"},      {120, "F2"},
    {121, "Next"},     {122, "F1"},       {123, "Left"},     {124, "Right"},
    {125, "Down"},     {126, "Up"},
};

// The keypad's keys, written as the keysym each gives with Num Lock on: what the Mac's keypad, which
// has no Num Lock, always types.
const std::map<std::uint16_t, std::string> expectedKeypadKeysyms = {
    {65, "KP_Decimal"}, {67, "KP_Multiply"}, {69, "KP_Add"}, {75, "KP_Divide"}, {76, "KP_Enter"},
    {78, "KP_Subtract"}, {81, "KP_Equal"},  {82, "KP_0"},   {83, "KP_1"},      {84, "KP_2"},
    {85, "KP_3"},       {86, "KP_4"},       {87, "KP_5"},   {88, "KP_6"},      {89, "KP_7"},
    {91, "KP_8"},       {92, "KP_9"},
};

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

std::string keysymName(xkb_keysym_t sym) {
    char name[64] = {};
    xkb_keysym_get_name(sym, name, sizeof name);
    return name;
}

// The keysym of the key with Num Lock on and nothing held.
std::string withNumLock(xkb_keymap* keymap, std::uint8_t keycode) {
    std::unique_ptr<xkb_state, KeymapDeleter> state(xkb_state_new(keymap));
    const xkb_mod_index_t numLock = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_NUM);
    xkb_state_update_mask(state.get(), 0, 0, 1u << numLock, 0, 0, 0);
    return keysymName(xkb_state_key_get_one_sym(state.get(), keycode));
}

std::string usKeysym(xkb_keymap* keymap, std::uint8_t keycode) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) < 1) {
        return "(none)";
    }
    return keysymName(syms[0]);
}

} // namespace

// Checks the table against the system's own US keymap rather than against a copy of itself.
TEST(KeyCodeMap, EveryKeyLandsOnTheSameKeyOfAUsKeyboard) {
    std::unique_ptr<xkb_context, KeymapDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    ASSERT_TRUE(context);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    ASSERT_TRUE(keymap) << "the xkb data (xkb-data) is missing";

    for (const auto& [macKeyCode, keysym] : expectedKeysyms) {
        const auto xKeycode = KeyCodeMap::xKeycode(macKeyCode);
        ASSERT_TRUE(xKeycode.has_value()) << "mac key code " << macKeyCode;
        EXPECT_EQ(usKeysym(keymap.get(), *xKeycode), keysym) << "mac key code " << macKeyCode;
    }
    for (const auto& [macKeyCode, keysym] : expectedKeypadKeysyms) {
        const auto xKeycode = KeyCodeMap::xKeycode(macKeyCode);
        ASSERT_TRUE(xKeycode.has_value()) << "mac key code " << macKeyCode;
        EXPECT_EQ(withNumLock(keymap.get(), *xKeycode), keysym) << "mac key code " << macKeyCode;
        // Which of them give something else without Num Lock (Home for 7, Delete for the point ...).
        EXPECT_EQ(KeyCodeMap::isKeypadNumber(macKeyCode), usKeysym(keymap.get(), *xKeycode) != keysym)
            << "mac key code " << macKeyCode;
    }
    EXPECT_EQ(KeyCodeMap::entries().size(), expectedKeysyms.size() + expectedKeypadKeysyms.size());
}

TEST(KeyCodeMap, MapsBothWaysOneToOne) {
    std::set<std::uint8_t> seenX;
    std::set<std::uint16_t> seenMac;
    for (const KeyCodeMap::Entry& entry : KeyCodeMap::entries()) {
        EXPECT_TRUE(seenMac.insert(entry.macKeyCode).second) << entry.macKeyCode;
        EXPECT_TRUE(seenX.insert(entry.xKeycode).second) << int(entry.xKeycode);
        EXPECT_EQ(KeyCodeMap::macKeyCode(entry.xKeycode), entry.macKeyCode);
        EXPECT_EQ(KeyCodeMap::xKeycode(entry.macKeyCode), entry.xKeycode);
    }
    // A few keycodes as xmodmap prints them on any PC keyboard.
    EXPECT_EQ(KeyCodeMap::macKeyCode(38), 0);   // a
    EXPECT_EQ(KeyCodeMap::macKeyCode(65), 49);  // space
    EXPECT_EQ(KeyCodeMap::macKeyCode(9), 53);   // Escape
    EXPECT_EQ(KeyCodeMap::macKeyCode(37), 55);  // Control_L = Command
    EXPECT_EQ(KeyCodeMap::macKeyCode(133), 59); // Super_L = Control
    EXPECT_EQ(KeyCodeMap::macKeyCode(87), 83);  // KP_1
    EXPECT_EQ(KeyCodeMap::macKeyCode(104), 76); // KP_Enter
}

TEST(KeyCodeMap, KeysOutsideTheTableMapToNothing) {
    // ISO section, Function, the keypad's Clear, the Japanese keypad comma, F13, Help, beyond the last code.
    for (std::uint16_t macKeyCode : {10, 52, 63, 71, 95, 105, 114, 127, 0xFFFF}) {
        EXPECT_FALSE(KeyCodeMap::xKeycode(macKeyCode).has_value()) << macKeyCode;
    }
    // Below the X range, Num Lock, Insert, the top keycode, and values that only truncate to a key.
    for (std::uint32_t xKeycode : {0u, 8u, 77u, 118u, 255u, 38u + 256u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(KeyCodeMap::macKeyCode(xKeycode).has_value()) << xKeycode;
    }
}

TEST(KeyCodeMap, PostingAddsOnlyInsertForTheHelpKey) {
    for (const KeyCodeMap::Entry& entry : KeyCodeMap::entries()) {
        EXPECT_EQ(KeyCodeMap::postedXKeycode(entry.macKeyCode), entry.xKeycode) << entry.macKeyCode;
    }
    EXPECT_EQ(KeyCodeMap::postedXKeycode(KeyCodeMap::helpKeyCode), 118); // Insert, as xmodmap prints it
    for (std::uint16_t macKeyCode : {10, 52, 105, 127, 0xFFFF}) {
        EXPECT_FALSE(KeyCodeMap::postedXKeycode(macKeyCode).has_value()) << macKeyCode;
    }
    // Recording still knows nothing of Insert.
    EXPECT_FALSE(KeyCodeMap::macKeyCode(118).has_value());
}
