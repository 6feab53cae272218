/*
 * Fixes the key names, combination labels, key events and JSON form of KeyCombo. A combination is
 * a key code plus a raw 64-bit modifier value, and the two uses of that value differ: labels look
 * at four modifier bits and ignore the rest, whereas events, JSON and hashing carry all bits
 * along. The name table is checked against literal names over the full code range, then against
 * the platform's key table, so that recorded keys are covered too.
 */
#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/TriggerRecording.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Utilities/JsonReader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace tessarune;

TEST(KeyCombo, NamesExactlyTheNinetyKnownKeys) {
    // Gaps in the numbering are deliberate expectations as well: codes such as 10 or 52, which
    // have no entry here, must read "?".
    const std::map<uint16_t, QString> names = {
        {0, u"A"_qs},    {1, u"S"_qs},    {2, u"D"_qs},    {3, u"F"_qs},    {4, u"H"_qs},     {5, u"G"_qs},
        {6, u"Z"_qs},    {7, u"X"_qs},    {8, u"C"_qs},    {9, u"V"_qs},    {11, u"B"_qs},    {12, u"Q"_qs},
        {13, u"W"_qs},   {14, u"E"_qs},   {15, u"R"_qs},   {16, u"Y"_qs},   {17, u"T"_qs},    {18, u"1"_qs},
        {19, u"2"_qs},   {20, u"3"_qs},   {21, u"4"_qs},   {22, u"6"_qs},   {23, u"5"_qs},    {24, u"="_qs},
        {25, u"9"_qs},   {26, u"7"_qs},   {27, u"-"_qs},   {28, u"8"_qs},   {29, u"0"_qs},    {30, u"]"_qs},
        {31, u"O"_qs},   {32, u"U"_qs},   {33, u"["_qs},   {34, u"I"_qs},   {35, u"P"_qs},    {36, u"Return"_qs},
        {37, u"L"_qs},   {38, u"J"_qs},   {39, u"'"_qs},   {40, u"K"_qs},   {41, u";"_qs},    {42, u"\\"_qs},
        {43, u","_qs},   {44, u"/"_qs},   {45, u"N"_qs},   {46, u"M"_qs},   {47, u"."_qs},    {48, u"Tab"_qs},
        {49, u"Space"_qs}, {50, u"`"_qs}, {51, u"Backspace"_qs},   {53, u"Esc"_qs},   {96, u"F5"_qs},   {97, u"F6"_qs},
        {98, u"F7"_qs},  {99, u"F3"_qs},  {100, u"F8"_qs}, {101, u"F9"_qs}, {103, u"F11"_qs}, {109, u"F10"_qs},
        {111, u"F12"_qs}, {115, u"Home"_qs}, {116, u"PgUp"_qs},  {117, u"Del"_qs},  {118, u"F4"_qs},  {119, u"End"_qs},
        {120, u"F2"_qs},  {121, u"PgDown"_qs}, {122, u"F1"_qs}, {123, u"Left"_qs},  {124, u"Right"_qs},  {125, u"Down"_qs},
        {126, u"Up"_qs},
        {65, u"Num ."_qs}, {67, u"Num *"_qs}, {69, u"Num +"_qs}, {75, u"Num /"_qs}, {76, u"Num Enter"_qs},
        {78, u"Num -"_qs}, {81, u"Num ="_qs}, {82, u"Num 0"_qs}, {83, u"Num 1"_qs}, {84, u"Num 2"_qs},
        {85, u"Num 3"_qs}, {86, u"Num 4"_qs}, {87, u"Num 5"_qs}, {88, u"Num 6"_qs}, {89, u"Num 7"_qs},
        {91, u"Num 8"_qs}, {92, u"Num 9"_qs},
    };
    // A map silently drops a repeated key, so a code typed twice in the table above would show up
    // here as a smaller count.
    ASSERT_EQ(names.size(), 90u);
    // The counter is wider than the key code on purpose. A uint16_t would wrap from 0xFFFF to 0,
    // the condition would stay true and the loop would not end.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const auto it = names.find(uint16_t(code));
        const QString expected = it == names.end() ? u"?"_qs : it->second;
        // ASSERT ends the test at the first wrong name; otherwise a broken lookup could print tens
        // of thousands of failures.
        ASSERT_EQ(KeyCombo::charForKeyCode(uint16_t(code)), expected) << code;
    }
}

// A key the keyboard can give a recorder never reads "?": every key of the platform's table but the
// modifiers has a name, the keypad's too.
TEST(KeyCombo, EveryKeyARecorderCanTakeHasAName) {
    for (const KeyCodeMap::Entry& entry : KeyCodeMap::entries()) {
        // Modifier keys are skipped because they act through the modifier bits and are not
        // required to have a name of their own.
        if (std::ranges::find(TriggerRecording::modifierKeyCodes, entry.macKeyCode) !=
            TriggerRecording::modifierKeyCodes.end()) {
            continue;
        }
        EXPECT_NE(KeyCombo::charForKeyCode(entry.macKeyCode), u"?"_qs) << entry.macKeyCode;
    }
}

// Every combination people read, in the names of a Linux desktop: Command is Ctrl, Option Alt,
// Control Super; the order is Ctrl, Alt, Shift, Super whatever the bits' order.
TEST(KeyCombo, LabelsCombinationsAsLinuxDesktopsDo) {
    // Ctrl is 0x100000, Alt 0x80000, Shift 0x20000 and Super 0x40000, which together make
    // 0x1E0000. Super's bit lies between those of Shift and Alt yet its name comes last, so the
    // label cannot be built by walking the bits in numeric order.
    const struct {
        uint16_t keyCode;
        uint64_t modifiers;
        QString label;
    } cases[] = {
        {49, 0x120000, u"Ctrl+Shift+Space"_qs},
        {49, 0, u"Space"_qs},
        {0, 0, u"A"_qs},
        {1, 0x1E0000, u"Ctrl+Alt+Shift+Super+S"_qs},
        {1, 0x100000 | 0x20000 | 0x80000, u"Ctrl+Alt+Shift+S"_qs},
        {1, 0x40000, u"Super+S"_qs},
        {122, 0x100000, u"Ctrl+F1"_qs},
        {120, 0, u"F2"_qs},
        {118, 0x80000, u"Alt+F4"_qs},
        {99, 0x100000, u"Ctrl+F3"_qs},
        {96, 0x80000, u"Alt+F5"_qs},
        {53, 0, u"Esc"_qs},
        {36, 0, u"Return"_qs},
        {36, 0x100000, u"Ctrl+Return"_qs},
        {42, 0, u"\\"_qs},
        {24, 0x20000, u"Shift+="_qs}, // "+" joins, a key's own sign stays as it is
        {12, 0x10000, u"Q"_qs},                                  // Caps Lock adds nothing
        {12, 0xFFFFFFFFFFFFFFFFull, u"Ctrl+Alt+Shift+Super+Q"_qs}, // nor does any other stray bit
        {200, 0, u"?"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCombo(c.keyCode, c.modifiers).displayString(), c.label) << c.keyCode << " " << c.modifiers;
    }
    // Held modifiers alone, and a button's name after them, follow the same rule.
    EXPECT_EQ(KeyCombo::modifierSymbols(0x40000 | 0x100000), u"Ctrl+Super"_qs);
    // With no named modifier the text is empty, with neither a placeholder nor a joining "+".
    EXPECT_EQ(KeyCombo::modifierSymbols(0x10000), QString());
    EXPECT_EQ(KeyCombo::displayText(0x20000, u"ミドル"_qs), u"Shift+ミドル"_qs);
}

TEST(KeyCombo, NamedCombinations) {
    // The names say Command, and the stored bit is 0x100000, which labels show as Ctrl. Adding
    // Shift's 0x20000 gives 0x120000.
    EXPECT_EQ(KeyCombo::cmdS, KeyCombo(1, 0x100000));
    EXPECT_EQ(KeyCombo::cmdShiftS, KeyCombo(1, 0x120000));
    EXPECT_EQ(KeyCombo::cmdShiftV, KeyCombo(9, 0x120000));
}

TEST(KeyCombo, MakesDownThenUpWithTheFlagsUnchanged) {
    // Besides Command the value holds Caps Lock and a bit above the low 32. Both must reach the
    // events, so masking the flags or narrowing them to 32 bits fails here.
    const KeyCombo combo(49, 0x100000 | 0x10000 | 0x800000000ull);
    const KeyEventPair plain = combo.cgEvents();
    // Without an argument the events have no source; the pair differs only in the down flag.
    EXPECT_EQ(plain.down, (KeyboardEvent{49, combo.modifiersRaw(), true, std::nullopt}));
    EXPECT_EQ(plain.up, (KeyboardEvent{49, combo.modifiersRaw(), false, std::nullopt}));

    const KeyEventPair sourced = combo.cgEvents(KeyEventSource{1});
    EXPECT_EQ(sourced.down.source, KeyEventSource{1});
    EXPECT_EQ(sourced.up.source, KeyEventSource{1});
}

TEST(KeyCombo, JsonKeepsEveryBit) {
    // The largest value of both parts. 18446744073709551615 does not fit a signed 64-bit integer
    // and a double cannot hold it exactly, so the number has to be written and read as unsigned.
    const KeyCombo full(65535, 0xFFFFFFFFFFFFFFFFull);
    const JsonValue written = full.toJson();
    EXPECT_EQ(written, JsonValue::parse(R"({"keyCode":65535,"modifiersRaw":18446744073709551615})"));
    EXPECT_EQ(KeyCombo::fromJson(JsonReader(written)), full);
    // The two values differ in a bit that labels ignore, and the hash must still tell them apart.
    EXPECT_NE(qHash(KeyCombo(1, 0x100000)), qHash(KeyCombo(1, 0x100001)));
}
