#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tessarune {

// The one place that knows X keycodes: stored data keep macOS virtual key codes (ANSI positions),
// and each maps to the X keycode of the key at the same place on a US keyboard (evdev code + 8).
// Modifier keys follow the project's convention: Command is the Ctrl key, Control the Super key,
// Option the Alt key.
class KeyCodeMap {
public:
    struct Entry {
        std::uint16_t macKeyCode;
        std::uint8_t xKeycode;
    };

    static std::span<const Entry> entries();

    // Nothing for a key code without a physical key here (Function, F13 and above, the keypad's
    // Clear, ...).
    static std::optional<std::uint8_t> xKeycode(std::uint16_t macKeyCode);
    // Takes the keycode as X or Qt (nativeScanCode) report it; nothing for a key outside the table.
    static std::optional<std::uint16_t> macKeyCode(std::uint32_t xKeycode);

    // The Help key, which sits where Insert is on a PC keyboard. Insert is only ever posted
    // (terminals paste with Shift+Insert); having no label, it is neither grabbed nor recorded.
    static constexpr std::uint16_t helpKeyCode = 114;
    // The keycode to post for a key code: xKeycode's, and Insert for the Help key.
    static std::optional<std::uint8_t> postedXKeycode(std::uint16_t macKeyCode);

    // The keypad's digits and its decimal point: keys that give their number only while Num Lock is
    // on (off, they move the cursor). The Mac's keypad has no Num Lock and always types the number.
    static bool isKeypadNumber(std::uint16_t macKeyCode);
};

} // namespace tessarune
