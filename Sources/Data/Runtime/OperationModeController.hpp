#pragma once

#include "Data/Models/OperationMode.hpp"

#include <QtGlobal>

namespace tessarune {

enum class TriggerEvent {
    press,      // the trigger fired while the ring was not shown, or a fresh open
    release,    // the held hotkey or mouse button was let go
    selectItem, // an item was picked by click or selection key
    retrigger,  // the trigger fired again while the ring is shown
};

enum class TriggerPhase {
    idle,
    openHolding,  // open, and the trigger is still held
    openReleased, // open, waiting for a click
};

// What the holder of a state machine does after one event. More than one flag can be set.
struct TriggerEffect {
    bool openRing = false;
    bool closeRing = false;
    bool executeSelection = false;

    static const TriggerEffect none;

    friend bool operator==(const TriggerEffect&, const TriggerEffect&) = default;
};

inline constexpr TriggerEffect TriggerEffect::none{};

inline size_t qHash(const TriggerEffect& effect, size_t seed = 0) noexcept {
    return ::qHash((effect.openRing ? 1 : 0) | (effect.closeRing ? 2 : 0) | (effect.executeSelection ? 4 : 0), seed);
}

// How one menu's trigger drives its ring: a pure value, replaced wholesale by each transition.
struct OperationModeController {
    struct Transition;

    OperationMode mode = OperationMode::releaseOrClick;
    TriggerPhase phase = TriggerPhase::idle;
    bool hasHoverSelection = false;

    Transition handling(TriggerEvent event) const;
    OperationModeController settingHasHoverSelection(bool hovered) const;
    // A release over a sub-menu item pushed that sub-menu: the ring stays open, nothing hovered.
    OperationModeController navigatedIntoSubmenu() const;

    friend bool operator==(const OperationModeController&, const OperationModeController&) = default;
};

struct OperationModeController::Transition {
    OperationModeController state;
    TriggerEffect effect;

    friend bool operator==(const Transition&, const Transition&) = default;
};

inline size_t qHash(const OperationModeController& controller, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(controller.mode) * 16 + static_cast<int>(controller.phase) * 2
                       + (controller.hasHoverSelection ? 1 : 0),
                   seed);
}

} // namespace tessarune
