#pragma once

#include <QPoint>

#include <cstdint>

namespace tessarune::MouseTriggerHold {

// How far (in device pixels, along each axis) the pointer may wander during a quick click and still
// give the window a plain click at the press.
inline constexpr int clickSlopPx = 4;

// Whether a bound button opens the ring only once held. The plain middle button pastes the primary
// selection on this desktop, so its quick clicks stay the window's; the middle button with a
// modifier, and every other button, open the ring at the press.
bool opensOnHold(std::int64_t button, std::uint64_t modifierFlags);

enum class Outcome {
    waiting, // still down, not yet held long enough
    hold,    // held for the long-press duration: the ring opens
    click,   // let go sooner, near the press: the window gets a click at the press
    drag,    // let go sooner, further away: the window gets the press and the release where they were
};

// What a press of a button that opens on hold has become `heldMS` after it, with the pointer at
// `pointer`. A long-press duration below zero counts as zero.
Outcome judge(std::int64_t heldMS, std::int64_t longPressMS, bool released, QPoint pressedAt, QPoint pointer);

} // namespace tessarune::MouseTriggerHold
