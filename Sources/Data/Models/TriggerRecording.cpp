/*
 * Turns raw key and mouse input into recording outcomes. Both paths strip the flags through
 * normalized before deciding, so bits outside the four kept modifiers never reach a recorded
 * trigger from interpretKey or fromMouse.
 */
#include "Data/Models/TriggerRecording.hpp"

#include "Data/Models/MouseButton.hpp"

#include <algorithm>

namespace tessarune::TriggerRecording {

uint64_t normalized(uint64_t flags) {
    return flags & (EventFlags::maskShift | EventFlags::maskControl | EventFlags::maskAlternate |
                    EventFlags::maskCommand);
}

TriggerRecordingResult fromMouse(int64_t button, uint64_t modifiers) {
    const uint64_t kept = normalized(modifiers);
    // The test uses the stripped flags: a left click with only Caps Lock on has kept == 0 and is
    // rejected.
    if ((button == MouseButton::left || button == MouseButton::right) && kept == 0) {
        return TriggerRecordingResult::rejected(modifierRequiredHint);
    }
    return TriggerRecordingResult::accepted(TriggerKind::mouse(button, kept));
}

TriggerRecordingResult fromKey(const KeyCombo& combo) {
    return TriggerRecordingResult::accepted(TriggerKind::hotkey(combo));
}

RecordedKeyEvent interpretKey(uint16_t keyCode, uint64_t flags, bool isFlagsChanged) {
    const uint64_t kept = normalized(flags);
    // Must come before the modifier key check, which would otherwise ignore these events and lose
    // the live modifiers.
    if (isFlagsChanged) {
        return RecordedKeyEvent::liveModifiers(kept);
    }
    // Held modifiers make no difference, so Ctrl+Escape cancels too.
    if (keyCode == escapeKeyCode) {
        return RecordedKeyEvent::cancel();
    }
    if (std::ranges::find(modifierKeyCodes, keyCode) != modifierKeyCodes.end()) {
        return RecordedKeyEvent::ignore();
    }
    return RecordedKeyEvent::finalize(KeyCombo(keyCode, kept));
}

} // namespace tessarune::TriggerRecording
