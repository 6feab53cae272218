/*
 * Checks two pieces of hotkey logic against written-out tables. The first takes a mode, phase and
 * hover flag plus one event and must return the next state with the effect to carry out; the table
 * sets each combination directly, so rows do not depend on each other. The second remembers which
 * keys are down, so its steps run on one tracker and their order matters.
 */
#include "Data/Runtime/HotkeyHoldTracker.hpp"
#include "Data/Runtime/OperationModeController.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessarune {
namespace {

using Mode = OperationMode;
using Phase = TriggerPhase;
using Event = TriggerEvent;

// The three flags stand for open, close and execute, in that order; kCloseExecute sets the last
// two.
constexpr TriggerEffect kNone{};
constexpr TriggerEffect kOpen{true, false, false};
constexpr TriggerEffect kClose{false, true, false};
constexpr TriggerEffect kExecute{false, false, true};
constexpr TriggerEffect kCloseExecute{false, true, true};

struct Row {
    Mode mode;
    Phase phase;
    bool hover;
    Event event;
    Phase phaseAfter;
    TriggerEffect effect;
    bool hoverAfter;
};

// Every phase x event x mode x hover, written out so that a wrong cell names itself.
std::vector<Row> transitionTable() {
    // Three modes, two hover values, three phases and four events make 3 x 2 x 3 x 4 = 72 rows.
    std::vector<Row> rows;
    for (auto mode : {Mode::releaseOrClick, Mode::click, Mode::toggle}) {
        const bool toggle = mode == Mode::toggle;
        // A press from idle is the one transition that drops hover; the other rows carry it
        // through unchanged.
        for (bool hover : {false, true}) {
            // idle
            rows.push_back({mode, Phase::idle, hover, Event::press,
                            mode == Mode::releaseOrClick ? Phase::openHolding : Phase::openReleased, kOpen, false});
            rows.push_back({mode, Phase::idle, hover, Event::release, Phase::idle, kNone, hover});
            rows.push_back({mode, Phase::idle, hover, Event::selectItem, Phase::idle, kCloseExecute, hover});
            rows.push_back({mode, Phase::idle, hover, Event::retrigger, Phase::idle, kNone, hover});
            // openHolding
            rows.push_back({mode, Phase::openHolding, hover, Event::press, Phase::idle, kClose, hover});
            // The mode plays no part here: hover decides whether the release runs the item and
            // closes, or leaves the ring open.
            rows.push_back({mode, Phase::openHolding, hover, Event::release,
                            hover ? Phase::idle : Phase::openReleased, hover ? kCloseExecute : kNone, hover});
            // Toggle runs the item and stays open, moving to openReleased even from openHolding;
            // the other modes close as well.
            rows.push_back({mode, Phase::openHolding, hover, Event::selectItem,
                            toggle ? Phase::openReleased : Phase::idle, toggle ? kExecute : kCloseExecute, hover});
            rows.push_back({mode, Phase::openHolding, hover, Event::retrigger, Phase::openHolding, kNone, hover});
            // openReleased
            rows.push_back({mode, Phase::openReleased, hover, Event::press, Phase::idle, kClose, hover});
            rows.push_back({mode, Phase::openReleased, hover, Event::release, Phase::openReleased, kNone, hover});
            rows.push_back({mode, Phase::openReleased, hover, Event::selectItem,
                            toggle ? Phase::openReleased : Phase::idle, toggle ? kExecute : kCloseExecute, hover});
            // A retrigger closes the ring only in this phase; in idle and openHolding it changes
            // nothing.
            rows.push_back({mode, Phase::openReleased, hover, Event::retrigger, Phase::idle, kClose, hover});
        }
    }
    return rows;
}

TEST(OperationModeController, FollowsTheTransitionTable) {
    for (const auto& row : transitionTable()) {
        // The input state is const, so handling must return the new state rather than change this
        // one.
        const OperationModeController before{row.mode, row.phase, row.hover};
        const auto [state, effect] = before.handling(row.event);
        SCOPED_TRACE(testing::Message() << "mode " << int(row.mode) << " phase " << int(row.phase) << " hover "
                                        << row.hover << " event " << int(row.event));
        EXPECT_EQ(state.mode, row.mode);
        EXPECT_EQ(state.phase, row.phaseAfter);
        EXPECT_EQ(state.hasHoverSelection, row.hoverAfter);
        EXPECT_EQ(effect, row.effect);
    }
}

TEST(OperationModeController, HoverAndSubmenuHelpers) {
    for (auto phase : {Phase::idle, Phase::openHolding, Phase::openReleased}) {
        const OperationModeController state{Mode::toggle, phase, true};
        // Entering a submenu ends in openReleased without hover, whichever phase it starts from.
        EXPECT_EQ(state.navigatedIntoSubmenu(), (OperationModeController{Mode::toggle, Phase::openReleased, false}));
        EXPECT_EQ(state.settingHasHoverSelection(false), (OperationModeController{Mode::toggle, phase, false}));
    }
    // A release without hover keeps the ring open; a second release changes nothing.
    OperationModeController state{Mode::releaseOrClick, Phase::idle, false};
    // The phase goes idle, openHolding, openReleased, and the next release leaves it there.
    state = state.handling(Event::press).state;
    state = state.handling(Event::release).state;
    const auto second = state.handling(Event::release);
    EXPECT_EQ(second.state.phase, Phase::openReleased);
    EXPECT_EQ(second.effect, TriggerEffect::none);
}

TEST(HotkeyHoldTracker, DecisionTable) {
    using D = HotkeyHoldTracker::Decision;
    struct Step {
        std::uint16_t key;
        bool down;
        bool matched;
        D decision;
    };
    // One tracker sees these steps in order. Key 0 goes down while 49 is held, so it must get its
    // own open, and it must still be held after 49 is released.
    const std::vector<Step> steps = {
        {49, false, true, D::passthrough}, // an up never recorded
        {49, true, false, D::passthrough}, // unmatched down
        {49, true, true, D::open},
        {49, true, true, D::repeatHeld},   // auto-repeat
        {49, true, false, D::passthrough}, // unmatched down of a held key stays held
        {0, true, true, D::open},          // another key on its own
        {49, false, false, D::release},    // matched is ignored for ups
        {49, false, true, D::passthrough},
        {0, true, true, D::repeatHeld},
        {0, false, true, D::release},
    };
    HotkeyHoldTracker tracker;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tracker.interpret(steps[i].key, steps[i].down, steps[i].matched), steps[i].decision);
    }
    // Key 7 is down when reset runs: its later release passes through, and the next press opens
    // instead of counting as a repeat.
    EXPECT_EQ(tracker.interpret(7, true, true), D::open);
    tracker.reset();
    EXPECT_EQ(tracker.interpret(7, false, true), D::passthrough);
    EXPECT_EQ(tracker.interpret(7, true, true), D::open);
}

} // namespace
} // namespace tessarune
