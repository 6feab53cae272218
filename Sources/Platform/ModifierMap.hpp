#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace tessarune {

// The four stored modifier bits (CGEventFlags) against X modifier masks and Qt modifiers, following
// Qt's own convention: Command is the Ctrl key, Control the Super key, Option Alt, Shift Shift.
// Lock, NumLock and every other bit are ignored both ways.
class ModifierMap {
public:
    // X core modifier masks.
    static constexpr std::uint16_t xShiftMask = 1;
    static constexpr std::uint16_t xLockMask = 2;
    static constexpr std::uint16_t xControlMask = 4;
    static constexpr std::uint16_t xMod1Mask = 8;  // Alt
    static constexpr std::uint16_t xMod2Mask = 16; // NumLock
    static constexpr std::uint16_t xMod4Mask = 64; // Super

    static std::uint16_t xMask(std::uint64_t flags);
    static std::uint64_t flagsFromXMask(std::uint32_t state);

    static Qt::KeyboardModifiers qtModifiers(std::uint64_t flags);
    static std::uint64_t flagsFromQt(Qt::KeyboardModifiers modifiers);

    // The bit a modifier key holds down (both Command keys give Command, ...); 0 for every other key,
    // Caps Lock and Function included.
    static std::uint64_t flagOfKey(std::uint16_t macKeyCode);

    // The left and right keys of one modifier bit, as macOS key codes (KeyCodeMap gives their X keycodes).
    struct Keys {
        std::uint16_t left;
        std::uint16_t right;
    };
    static std::optional<Keys> keysOf(std::uint64_t flag);
};

} // namespace tessarune
