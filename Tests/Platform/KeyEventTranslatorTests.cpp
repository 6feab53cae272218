#include "Platform/KeyEventTranslator.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

constexpr std::uint64_t shift = EventFlags::maskShift;
constexpr std::uint64_t control = EventFlags::maskControl;
constexpr std::uint64_t command = EventFlags::maskCommand;

} // namespace

TEST(KeyEventTranslator, GivesKeyCodeAndFlagsAfterTheEvent) {
    struct Case {
        const char* name;
        std::optional<KeyboardEvent> actual;
        KeyboardEvent expected;
    };
    const Case cases[] = {
        {"Qt: Ctrl+Shift+Space", KeyEventTranslator::fromQt(65, Qt::ControlModifier | Qt::ShiftModifier, true),
         {49, command | shift, true, std::nullopt}},
        {"Qt: a released", KeyEventTranslator::fromQt(38, Qt::NoModifier, false), {0, 0, false, std::nullopt}},
        {"Qt: Super_L pressed", KeyEventTranslator::fromQt(133, Qt::MetaModifier, true),
         {59, control, true, std::nullopt}},
        {"Qt: Alt_R released while Ctrl held", KeyEventTranslator::fromQt(108, Qt::ControlModifier, false),
         {61, command, false, std::nullopt}},
        // X reports the state before the event: the key's own bit is added on press, dropped on release.
        {"X: Control_L pressed", KeyEventTranslator::fromX(37, 0, true), {55, command, true, std::nullopt}},
        {"X: Control_R released", KeyEventTranslator::fromX(105, 4 | 1, false), {54, shift, false, std::nullopt}},
        {"X: Escape with Lock and NumLock", KeyEventTranslator::fromX(9, 2 | 16 | 64, true),
         {53, control, true, std::nullopt}},
        {"X: Caps Lock holds no stored bit", KeyEventTranslator::fromX(66, 0, true), {57, 0, true, std::nullopt}},
        // The keypad's keys are keys like any other; its own modifier and Num Lock add nothing.
        {"Qt: Ctrl with keypad 1", KeyEventTranslator::fromQt(87, Qt::ControlModifier | Qt::KeypadModifier, true),
         {83, command, true, std::nullopt}},
        {"X: keypad Enter with NumLock", KeyEventTranslator::fromX(104, 16, true), {76, 0, true, std::nullopt}},
        // A captured key carries stored codes with the flags before the event, as X does.
        {"capture: Shift_L released under Command", KeyEventTranslator::fromCaptured({false, 56, {}, command | shift}),
         {56, command, false, std::nullopt}},
        {"capture: V under Command-Shift", KeyEventTranslator::fromCaptured({true, 9, {}, command | shift}),
         {9, command | shift, true, std::nullopt}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.actual.has_value()) << c.name;
        EXPECT_EQ(*c.actual, c.expected) << c.name;
    }
}

TEST(KeyEventTranslator, KeysOutsideTheTableGiveNothing) {
    EXPECT_FALSE(KeyEventTranslator::fromQt(0, Qt::NoModifier, true).has_value()); // synthetic Qt events
    EXPECT_FALSE(KeyEventTranslator::fromQt(77, Qt::KeypadModifier, true).has_value()); // Num Lock
    EXPECT_FALSE(KeyEventTranslator::fromX(118, 0, true).has_value()); // Insert
    EXPECT_FALSE(KeyEventTranslator::fromCaptured({true, std::nullopt, {}, 0}).has_value());
}
