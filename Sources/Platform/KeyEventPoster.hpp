#pragma once

#include <cstdint>

namespace tessarune {

// Puts one synthetic key combination into the desktop, where the focused window receives it.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;

    // Presses and releases the key with exactly these modifiers: modifiers held at that moment are let
    // go for the combination and held again afterwards. False when nothing could be posted (no display,
    // no way to post, or a key without a counterpart here).
    virtual bool post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) = 0;
};

} // namespace tessarune
