#pragma once

#include "Data/Models/KeyCombo.hpp"
#include "Data/Models/TriggerRecordingResult.hpp"
#include "Utilities/Localization.hpp"

#include <QString>

#include <array>
#include <cstdint>
#include <variant>

// The rules the recorders apply to live input: which key events change the held modifiers, finish a
// combination, cancel or are ignored, and which mouse clicks may become triggers. Key codes and flags
// are macOS virtual key codes and CGEventFlags bits, as stored.
namespace tessarune::TriggerRecording {

// The meaning of one key event while recording.
class RecordedKeyEvent {
public:
    struct LiveModifiers {
        uint64_t flags; // normalised
        bool operator==(const LiveModifiers&) const = default;
    };
    struct Finalize {
        KeyCombo combo;
        bool operator==(const Finalize&) const = default;
    };
    struct Cancel {
        bool operator==(const Cancel&) const = default;
    };
    struct Ignore {
        bool operator==(const Ignore&) const = default;
    };
    using Value = std::variant<LiveModifiers, Finalize, Cancel, Ignore>;

    static RecordedKeyEvent liveModifiers(uint64_t flags) { return RecordedKeyEvent(LiveModifiers{flags}); }
    static RecordedKeyEvent finalize(const KeyCombo& combo) { return RecordedKeyEvent(Finalize{combo}); }
    static RecordedKeyEvent cancel() { return RecordedKeyEvent(Cancel{}); }
    static RecordedKeyEvent ignore() { return RecordedKeyEvent(Ignore{}); }

    const Value& value() const { return m_value; }

    bool operator==(const RecordedKeyEvent&) const = default;

private:
    explicit RecordedKeyEvent(Value value)
        : m_value(std::move(value)) {}

    Value m_value;
};

// Shown when a plain left or right click is offered as a trigger.
inline const QString modifierRequiredHint = L("左右クリックには Ctrl・Alt・Shift・Super などを足してください");

inline constexpr uint16_t escapeKeyCode = 53;

// Right Command, Command, Shift, Caps Lock, Option, Control, right Shift, right Option, right Control,
// Function.
inline constexpr std::array<uint16_t, 10> modifierKeyCodes{54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// Keeps only the Shift, Control, Option and Command bits.
uint64_t normalized(uint64_t flags);

// Left and right clicks need at least one modifier; every other button is accepted as it is.
TriggerRecordingResult fromMouse(int64_t button, uint64_t modifiers);

// Any combination is accepted exactly as given.
TriggerRecordingResult fromKey(const KeyCombo& combo);

RecordedKeyEvent interpretKey(uint16_t keyCode, uint64_t flags, bool isFlagsChanged);

} // namespace tessarune::TriggerRecording
