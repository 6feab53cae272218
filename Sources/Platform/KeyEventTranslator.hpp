#pragma once

#include "Data/Models/KeyboardEvent.hpp"
#include "Platform/KeyboardCapture.hpp"

#include <Qt>

#include <cstdint>
#include <optional>

namespace tessarune {

// Turns live key input into key events in the stored terms (macOS key code, CGEventFlags), so that
// the recorders can apply their rules to it. Keys outside KeyCodeMap give nothing. The flags describe
// the state after the event: a pressed modifier key holds its own bit, a released one has it cleared.
class KeyEventTranslator {
public:
    // From a Qt key event: nativeScanCode() (the X keycode) and modifiers().
    static std::optional<KeyboardEvent> fromQt(std::uint32_t nativeScanCode, Qt::KeyboardModifiers modifiers,
                                               bool keyDown);
    // From an X key event: its keycode and state mask (the state before the event, as X reports it).
    static std::optional<KeyboardEvent> fromX(std::uint32_t keycode, std::uint32_t state, bool keyDown);
    // From a key of the keyboard capture, whose flags give the state before the event.
    static std::optional<KeyboardEvent> fromCaptured(const CapturedKey& key);
};

} // namespace tessarune
