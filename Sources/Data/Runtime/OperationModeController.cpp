/*
 * Computes how a ring reacts to trigger events without changing anything itself: each call works
 * on a copy and returns the next state with the effect to carry out. The holder must store the
 * returned state and perform the effect, or the two drift apart.
 */
#include "Data/Runtime/OperationModeController.hpp"

namespace tessarune {

namespace {

// The flags stand in the order open, close, execute.
constexpr TriggerEffect openEffect{true, false, false};
constexpr TriggerEffect closeEffect{false, true, false};
constexpr TriggerEffect executeEffect{false, false, true};
constexpr TriggerEffect closeAndExecute{false, true, true};

} // namespace

OperationModeController::Transition OperationModeController::handling(TriggerEvent event) const {
    // Unqualified phase, mode and hasHoverSelection below still read the old state; only next
    // carries changes.
    auto next = *this;
    auto moveTo = [&](TriggerPhase phase, TriggerEffect effect) {
        next.phase = phase;
        return Transition{next, effect};
    };
    // A selection closes the ring except in toggle mode, where the open ring stays for the next pick.
    auto select = [&]() {
        // A selection while idle closes and executes even in toggle mode, as there is no open ring
        // to keep.
        if (phase != TriggerPhase::idle && mode == OperationMode::toggle) {
            return moveTo(TriggerPhase::openReleased, executeEffect);
        }
        return moveTo(TriggerPhase::idle, closeAndExecute);
    };

    switch (phase) {
    case TriggerPhase::idle:
        switch (event) {
        case TriggerEvent::press:
            // Closing leaves the flag as it was. Without this reset, a press and quick release
            // could run an item hovered in the previous opening.
            next.hasHoverSelection = false;
            // Only releaseOrClick enters openHolding, so in other modes letting go of the trigger
            // does nothing.
            return moveTo(mode == OperationMode::releaseOrClick ? TriggerPhase::openHolding
                                                                : TriggerPhase::openReleased,
                          openEffect);
        case TriggerEvent::selectItem:
            return select();
        case TriggerEvent::release:
        case TriggerEvent::retrigger:
            return {next, TriggerEffect::none};
        }
        break;
    case TriggerPhase::openHolding:
        switch (event) {
        case TriggerEvent::press:
            return moveTo(TriggerPhase::idle, closeEffect);
        case TriggerEvent::release:
            // A release runs the hovered item, or leaves the ring open waiting for a click.
            return hasHoverSelection ? moveTo(TriggerPhase::idle, closeAndExecute)
                                     : moveTo(TriggerPhase::openReleased, TriggerEffect::none);
        case TriggerEvent::selectItem:
            return select();
        case TriggerEvent::retrigger:
            return {next, TriggerEffect::none};
        }
        break;
    case TriggerPhase::openReleased:
        switch (event) {
        case TriggerEvent::press:
        case TriggerEvent::retrigger:
            return moveTo(TriggerPhase::idle, closeEffect);
        case TriggerEvent::release:
            return {next, TriggerEffect::none};
        case TriggerEvent::selectItem:
            return select();
        }
        break;
    }
    // Reached only by values outside the enumerators, and keeps the state unchanged.
    return {next, TriggerEffect::none};
}

OperationModeController OperationModeController::settingHasHoverSelection(bool hovered) const {
    auto next = *this;
    next.hasHoverSelection = hovered;
    return next;
}

OperationModeController OperationModeController::navigatedIntoSubmenu() const {
    // In openReleased the next release is ignored, while a press or retrigger closes the ring.
    return {mode, TriggerPhase::openReleased, false};
}

} // namespace tessarune
