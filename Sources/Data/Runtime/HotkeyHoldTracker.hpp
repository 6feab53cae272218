#pragma once

#include <cstdint>
#include <set>

namespace tessarune {

// Turns the key downs and ups of bound hotkeys into decisions, so that a held hotkey opens the ring
// once, its auto-repeats are swallowed and its key up becomes a release. Keys are followed one by one.
class HotkeyHoldTracker {
public:
    enum class Decision { open, repeatHeld, release, passthrough };

    // `matched`: whether the event (key and modifiers) matches a bound hotkey; ignored for key ups.
    Decision interpret(std::uint16_t keyCode, bool isKeyDown, bool matched);
    void reset() { m_held.clear(); }
    bool isEmpty() const { return m_held.empty(); }
    // A copy: the caller may release keys while going through it.
    std::set<std::uint16_t> heldKeys() const { return m_held; }

private:
    std::set<std::uint16_t> m_held;
};

} // namespace tessarune
