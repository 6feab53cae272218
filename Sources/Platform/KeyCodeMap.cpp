/*
 * Translates between macOS key codes and X keycodes with one constant table, searched from the
 * start in either direction. Posting has its own lookup, which adds a single key that the table
 * leaves out; the reverse lookup therefore never returns that key.
 */
#include "Platform/KeyCodeMap.hpp"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace tessarune {

namespace {

// X adds 8 to the kernel's key codes.
constexpr KeyCodeMap::Entry key(std::uint16_t macKeyCode, int evdevCode) {
    // KEY_A is 30, so macOS key 0 gets X keycode 38. The cast keeps eight bits: an evdev code
    // above 247 would wrap silently to a wrong keycode.
    return {macKeyCode, static_cast<std::uint8_t>(evdevCode + 8)};
}

// Each macOS code and each X keycode appears once. Both searches stop at the first match, so a
// duplicate would be hidden in one direction; the order of the rows does not matter to them.
constexpr std::array table{
    key(0, KEY_A),
    key(1, KEY_S),
    key(2, KEY_D),
    key(3, KEY_F),
    key(4, KEY_H),
    key(5, KEY_G),
    key(6, KEY_Z),
    key(7, KEY_X),
    key(8, KEY_C),
    key(9, KEY_V),
    key(11, KEY_B),
    key(12, KEY_Q),
    key(13, KEY_W),
    key(14, KEY_E),
    key(15, KEY_R),
    key(16, KEY_Y),
    key(17, KEY_T),
    key(18, KEY_1),
    key(19, KEY_2),
    key(20, KEY_3),
    key(21, KEY_4),
    key(22, KEY_6),
    key(23, KEY_5),
    key(24, KEY_EQUAL),
    key(25, KEY_9),
    key(26, KEY_7),
    key(27, KEY_MINUS),
    key(28, KEY_8),
    key(29, KEY_0),
    key(30, KEY_RIGHTBRACE),
    key(31, KEY_O),
    key(32, KEY_U),
    key(33, KEY_LEFTBRACE),
    key(34, KEY_I),
    key(35, KEY_P),
    key(36, KEY_ENTER),
    key(37, KEY_L),
    key(38, KEY_J),
    key(39, KEY_APOSTROPHE),
    key(40, KEY_K),
    key(41, KEY_SEMICOLON),
    key(42, KEY_BACKSLASH),
    key(43, KEY_COMMA),
    key(44, KEY_SLASH),
    key(45, KEY_N),
    key(46, KEY_M),
    key(47, KEY_DOT),
    key(48, KEY_TAB),
    key(49, KEY_SPACE),
    key(50, KEY_GRAVE),
    key(51, KEY_BACKSPACE), // the Mac's Delete key sits where Backspace is
    key(53, KEY_ESC),
    key(54, KEY_RIGHTCTRL), // right Command
    key(55, KEY_LEFTCTRL),  // Command
    key(56, KEY_LEFTSHIFT),
    key(57, KEY_CAPSLOCK),
    key(58, KEY_LEFTALT),    // Option
    key(59, KEY_LEFTMETA),   // Control
    key(60, KEY_RIGHTSHIFT),
    key(61, KEY_RIGHTALT),   // right Option
    key(62, KEY_RIGHTMETA),  // right Control
    // The keypad. The Mac's Clear key sits where Num Lock is and is left out: Num Lock is a lock,
    // and posting it would flip the person's own keypad.
    key(65, KEY_KPDOT),
    key(67, KEY_KPASTERISK),
    key(69, KEY_KPPLUS),
    key(75, KEY_KPSLASH),
    key(76, KEY_KPENTER),
    key(78, KEY_KPMINUS),
    key(81, KEY_KPEQUAL),
    key(82, KEY_KP0),
    key(83, KEY_KP1),
    key(84, KEY_KP2),
    key(85, KEY_KP3),
    key(86, KEY_KP4),
    key(87, KEY_KP5),
    key(88, KEY_KP6),
    key(89, KEY_KP7),
    key(91, KEY_KP8),
    key(92, KEY_KP9),
    key(96, KEY_F5),
    key(97, KEY_F6),
    key(98, KEY_F7),
    key(99, KEY_F3),
    key(100, KEY_F8),
    key(101, KEY_F9),
    key(103, KEY_F11),
    key(109, KEY_F10),
    key(111, KEY_F12),
    key(115, KEY_HOME),
    key(116, KEY_PAGEUP),
    key(117, KEY_DELETE), // forward delete
    key(118, KEY_F4),
    key(119, KEY_END),
    key(120, KEY_F2),
    key(121, KEY_PAGEDOWN),
    key(122, KEY_F1),
    key(123, KEY_LEFT),
    key(124, KEY_RIGHT),
    key(125, KEY_DOWN),
    key(126, KEY_UP),
};

} // namespace

std::span<const KeyCodeMap::Entry> KeyCodeMap::entries() {
    // The table has static storage, so the span stays valid for the whole run.
    return table;
}

std::optional<std::uint8_t> KeyCodeMap::xKeycode(std::uint16_t macKeyCode) {
    for (const Entry& entry : table) {
        if (entry.macKeyCode == macKeyCode) {
            return entry.xKeycode;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> KeyCodeMap::postedXKeycode(std::uint16_t macKeyCode) {
    // Handled here and not as a table row, because a row would also make xKeycode() and
    // macKeyCode() know the key. Insert is evdev 110, so 118 is posted.
    if (macKeyCode == helpKeyCode) {
        return key(helpKeyCode, KEY_INSERT).xKeycode;
    }
    return xKeycode(macKeyCode);
}

bool KeyCodeMap::isKeypadNumber(std::uint16_t macKeyCode) {
    // Listed one by one because the codes have a gap: the digits 0 to 7 are 82 to 89, but 8 and 9
    // are 91 and 92.
    constexpr std::array<std::uint16_t, 11> numbers{65, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    return std::ranges::find(numbers, macKeyCode) != numbers.end();
}

std::optional<std::uint16_t> KeyCodeMap::macKeyCode(std::uint32_t xKeycode) {
    for (const Entry& entry : table) {
        // Compared at the full 32 bits, so 294 (256 + 38) is not mistaken for the A key. Zero
        // finds nothing either: the lowest keycode in the table is 9, for Escape.
        if (entry.xKeycode == xKeycode) {
            return entry.macKeyCode;
        }
    }
    return std::nullopt;
}

} // namespace tessarune
