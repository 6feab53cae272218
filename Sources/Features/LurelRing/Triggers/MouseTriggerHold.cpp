/*
 * Decides whether a press must be held to open the ring, and what it became.
 */
#include "Features/LurelRing/Triggers/MouseTriggerHold.hpp"

#include "Data/Models/MouseButton.hpp"
#include "Features/LurelRing/Triggers/TriggerBinding.hpp"

#include <algorithm>
#include <cstdlib>

namespace tessarune::MouseTriggerHold {

bool opensOnHold(std::int64_t button, std::uint64_t modifierFlags) {
    return button == MouseButton::middle && TriggerMatching::normalizedModifiers(modifierFlags) == 0;
}

Outcome judge(std::int64_t heldMS, std::int64_t longPressMS, bool released, QPoint pressedAt, QPoint pointer) {
    // Tested before the release, so a press let go exactly at the limit is still a hold.
    if (heldMS >= std::max<std::int64_t>(longPressMS, 0)) {
        return Outcome::hold;
    }
    if (!released) {
        return Outcome::waiting;
    }
    const QPoint moved = pointer - pressedAt;
    // Pressed at (10, 10), a release at (14, 6) is a click and one at (15, 10) a drag.
    return std::abs(moved.x()) <= clickSlopPx && std::abs(moved.y()) <= clickSlopPx ? Outcome::click : Outcome::drag;
}

} // namespace tessarune::MouseTriggerHold
