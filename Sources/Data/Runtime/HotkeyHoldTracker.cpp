/*
 * Classifies key events by remembering which matched keys are down.
 */
#include "Data/Runtime/HotkeyHoldTracker.hpp"

namespace tessarune {

HotkeyHoldTracker::Decision HotkeyHoldTracker::interpret(std::uint16_t keyCode, bool isKeyDown, bool matched) {
    if (isKeyDown) {
        if (!matched) {
            return Decision::passthrough;
        }
        return m_held.insert(keyCode).second ? Decision::open : Decision::repeatHeld;
    }
    // Only the key code counts, so modifiers let go earlier do not lose the release.
    return m_held.erase(keyCode) > 0 ? Decision::release : Decision::passthrough;
}

} // namespace tessarune
