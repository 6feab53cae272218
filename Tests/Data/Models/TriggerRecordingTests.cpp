/*
 * Checks how raw mouse and key input becomes a trigger, and how a finished trigger is labelled.
 * The cases feed button or key numbers with modifier flags to the recording functions and compare
 * the whole result. Mouse flags and the flags of interpreted key events are reduced to four
 * modifiers first, whereas fromKey keeps its combo untouched. The tests are tables of cases with
 * no shared state, so a case can be added without regard to order.
 */
#include "Data/Models/MouseButton.hpp"
#include "Data/Models/TriggerRecording.hpp"

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::TriggerRecording;

namespace {

// The first four masks are the ones normalising keeps; capsLock and function stand for bits that
// it drops.
constexpr uint64_t shift = 0x20000;
constexpr uint64_t control = 0x40000;
constexpr uint64_t option = 0x80000;
constexpr uint64_t command = 0x100000;
constexpr uint64_t capsLock = 0x10000;
constexpr uint64_t function = 0x800000;

} // namespace

TEST(TriggerRecording, NormalisingKeepsOnlyTheFourModifiers) {
    // With every bit set, only 0x20000 + 0x40000 + 0x80000 + 0x100000 = 0x1E0000 may remain.
    EXPECT_EQ(normalized(UINT64_MAX), shift | control | option | command);
    EXPECT_EQ(normalized(capsLock | 0x200000 | 0x400000 | function | 0x100 | 0xFF), 0u);
    EXPECT_EQ(normalized(command | capsLock | 0x8), command);
}

TEST(TriggerRecording, MouseClicks) {
    struct Case {
        int64_t button;
        uint64_t flags;
        std::optional<TriggerKind> accepted; // nothing: rejected with the hint
    };
    // A left or right click needs at least one of the four modifiers; Caps Lock or function does
    // not count, because it is gone after normalising. Other buttons are accepted bare, even the
    // number -1. For example, right with command | capsLock is accepted as button 1 with command
    // alone.
    const std::vector<Case> cases = {
        {MouseButton::left, 0, std::nullopt},
        {MouseButton::left, capsLock, std::nullopt},
        {MouseButton::right, function | 0x100, std::nullopt},
        {MouseButton::right, command, TriggerKind::mouse(1, command)},
        {MouseButton::right, command | capsLock, TriggerKind::mouse(1, command)},
        {MouseButton::left, option | shift, TriggerKind::mouse(0, option | shift)},
        {MouseButton::middle, 0, TriggerKind::mouse(2, 0)},
        {3, capsLock, TriggerKind::mouse(3, 0)},
        {-1, 0, TriggerKind::mouse(-1, 0)},
    };
    for (const auto& c : cases) {
        // The loop reports many cases through the same lines, so the trace is what tells which
        // case failed.
        SCOPED_TRACE(testing::Message() << "button " << c.button << " flags " << c.flags);
        const TriggerRecordingResult result = fromMouse(c.button, c.flags);
        if (c.accepted) {
            EXPECT_EQ(result, TriggerRecordingResult::accepted(*c.accepted));
        } else {
            EXPECT_EQ(result, TriggerRecordingResult::rejected(
                                  QStringLiteral("左右クリックには Ctrl・Alt・Shift・Super などを足してください")));
        }
    }
}

TEST(TriggerRecording, KeysAreTakenAsTheyAre) {
    // Key code 0 is an ordinary key, so it must not be taken for "no key".
    const KeyCombo combo(0, capsLock | command);
    EXPECT_EQ(fromKey(combo), TriggerRecordingResult::accepted(TriggerKind::hotkey(combo)));
    // The Caps Lock bit has to survive here, so the same combo without it is a different trigger.
    EXPECT_NE(fromKey(combo), TriggerRecordingResult::accepted(TriggerKind::hotkey(KeyCombo(0, command))));
}

TEST(TriggerRecording, InterpretsKeyEvents) {
    struct Case {
        uint16_t keyCode;
        uint64_t flags;
        bool isFlagsChanged;
        RecordedKeyEvent expected;
    };
    // A flags-changed event is judged first: key 53 then only reports the held modifiers, while as
    // a plain key press it cancels, with or without modifiers. Keys 54, 55 and 63 are ignored as
    // key presses. Any other key listed here finalizes with reduced flags: key 49 with command |
    // shift | capsLock gives 0x100000 + 0x20000 = 0x120000.
    const std::vector<Case> cases = {
        {56, shift | capsLock, true, RecordedKeyEvent::liveModifiers(shift)},
        {53, 0, true, RecordedKeyEvent::liveModifiers(0)},
        {53, command, false, RecordedKeyEvent::cancel()},
        {53, 0, false, RecordedKeyEvent::cancel()},
        {55, command, false, RecordedKeyEvent::ignore()},
        {54, 0, false, RecordedKeyEvent::ignore()},
        {63, function, false, RecordedKeyEvent::ignore()},
        {49, command | shift | capsLock, false, RecordedKeyEvent::finalize(KeyCombo(49, 0x120000))},
        {0, 0, false, RecordedKeyEvent::finalize(KeyCombo(0, 0))},
        {64, control, false, RecordedKeyEvent::finalize(KeyCombo(64, control))},
        {52, 0, false, RecordedKeyEvent::finalize(KeyCombo(52, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.keyCode << " flags " << c.flags << " changed " << c.isFlagsChanged);
        EXPECT_EQ(interpretKey(c.keyCode, c.flags, c.isFlagsChanged), c.expected);
    }
}

TEST(TriggerKindLabel, LabelsHotkeysAndButtons) {
    struct Case {
        TriggerKind kind;
        const char* label;
    };
    // Modifiers appear in the fixed order Ctrl, Alt, Shift, Super, where the command bit is shown
    // as Ctrl and the control bit as Super. Bits beyond the four add nothing to the label, even
    // when all 64 are set. Key 200 has no name and shows "?". Buttons 0 to 2 have names, and the
    // other buttons show their signed number, down to INT64_MIN.
    const std::vector<Case> cases = {
        {TriggerKind::hotkey(KeyCombo(49, 0x120000)), "Ctrl+Shift+Space"},
        {TriggerKind::hotkey(KeyCombo(122, command)), "Ctrl+F1"},
        {TriggerKind::hotkey(KeyCombo(200, 0)), "?"},
        {TriggerKind::hotkey(KeyCombo(1, UINT64_MAX)), "Ctrl+Alt+Shift+Super+S"},
        {TriggerKind::mouse(2, 0), "ミドル"},
        {TriggerKind::mouse(1, command), "Ctrl+右クリック"},
        {TriggerKind::mouse(4, control), "Super+ボタン 4"},
        {TriggerKind::mouse(0, option | shift), "Alt+Shift+左クリック"},
        {TriggerKind::mouse(0, capsLock), "左クリック"},
        {TriggerKind::mouse(-7, 0), "ボタン -7"},
        {TriggerKind::mouse(INT64_MIN, 0), "ボタン -9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.kind.displayLabel(), QString::fromUtf8(c.label));
    }
}
