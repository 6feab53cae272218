#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/MouseTriggerHold.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tessarune;
using HoldCall = test::RecordingLurelPanel::Call;

namespace {

constexpr std::uint64_t holdOption = 0x80000;
constexpr std::uint64_t holdCapsLock = 0x10000;
constexpr std::uint64_t holdControl = 0x40000;

TEST(MouseTriggerHoldRule, OnlyThePlainMiddleButtonWaitsForAHold) {
    struct Row {
        std::int64_t button;
        std::uint64_t modifiers;
        bool waits;
    };
    const std::vector<Row> rows = {
        {2, 0, true},
        {2, holdCapsLock, true}, // Caps Lock is no modifier of a combination
        {2, holdOption, false},
        {2, holdControl, false},
        {3, 0, false},
        {4, 0, false},
        {1, holdOption, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MouseTriggerHold::opensOnHold(row.button, row.modifiers), row.waits)
            << row.button << " 0x" << std::hex << row.modifiers;
    }
}

TEST(MouseTriggerHoldRule, JudgesAPressByTimeAndThenByDistance) {
    using O = MouseTriggerHold::Outcome;
    const QPoint at(100, 100);
    struct Row {
        const char* name;
        std::int64_t heldMS;
        std::int64_t longPressMS;
        bool released;
        QPoint pointer;
        O outcome;
    };
    const std::vector<Row> rows = {
        {"still down, too soon", 199, 200, false, at, O::waiting},
        {"held the whole duration", 200, 200, false, at, O::hold},
        {"moved while held: still a hold", 450, 200, false, at + QPoint(80, 0), O::hold},
        {"let go at the duration", 200, 200, true, at, O::hold},
        {"quick click in place", 40, 200, true, at, O::click},
        {"quick click dragged 3 px", 40, 200, true, at + QPoint(3, -3), O::click},
        {"quick click dragged 4 px", 40, 200, true, at + QPoint(-4, 4), O::click},
        {"quick drag of 5 px", 40, 200, true, at + QPoint(5, 0), O::drag},
        {"quick drag far away", 40, 200, true, at + QPoint(0, -60), O::drag},
        {"no duration: every press is a hold", 0, 0, true, at, O::hold},
        {"a negative duration counts as none", 0, -50, false, at, O::hold},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MouseTriggerHold::judge(row.heldMS, row.longPressMS, row.released, at, row.pointer), row.outcome)
            << row.name;
    }
}

// A menu bound to the plain middle button, over fakes.
struct HoldRig {
    test::RecordingLurelPanel panel;
    FakeKeyGrabs grabs;
    FakeGlobalMouseMonitor mouse;
    Menu menu{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main")};
    std::unique_ptr<MenusController> controller;
    test::NoFrontmostMenus noMenus;
    std::unique_ptr<TriggerRegistry> registry;

    explicit HoldRig(bool takenElsewhere = false) {
        if (takenElsewhere) {
            grabs.takenElsewhere = {{2, 0, true}};
        }
        menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::mouse(2, 0), OperationMode::releaseOrClick),
                         Trigger(QUuid::createUuid(), TriggerKind::mouse(2, holdOption), OperationMode::click)};
        registry = std::make_unique<TriggerRegistry>(
            panel, TriggerSources{&grabs, &mouse, nullptr, [] { return FrontmostApp{QStringLiteral("editor"), {}}; }},
            noMenus.resolver());
        controller = MenusController::preview({}, {menu});
        registry->menuNavigator = std::make_shared<MenuNavigator>(*controller);
        registry->rebind({menu});
    }
    void press(QPoint at, std::uint64_t modifiers = 0) { grabs.fireButton(2, modifiers, KeyGrabEvent::press, at); }
    void release(QPoint at, std::uint64_t modifiers = 0) {
        grabs.fireButton(2, modifiers, KeyGrabEvent::release, at);
    }
};

// Let go before the long-press duration, the click goes back to the window (at the press, unless it
// became a drag) and no ring opens.
TEST(MiddleButtonHold, AQuickClickIsGivenBackAndOpensNothing) {
    struct Row {
        const char* name;
        QPoint releasedAt;
        QPoint replayedRelease;
    };
    const QPoint pressedAt(300, 200);
    const std::vector<Row> rows = {
        {"in place", pressedAt, pressedAt},
        {"dragged 3 px: still a click at the press", pressedAt + QPoint(3, 2), pressedAt},
        {"dragged further: given back as it was", pressedAt + QPoint(40, 0), pressedAt + QPoint(40, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HoldRig rig;
        rig.registry->longPressDurationMS = 60'000;
        rig.press(pressedAt);
        EXPECT_TRUE(rig.registry->isWaitingForHold());
        rig.release(row.releasedAt);
        test::drainEvents();
        EXPECT_FALSE(rig.registry->isWaitingForHold());
        EXPECT_EQ(rig.panel.count(HoldCall::showMenu), 0);
        EXPECT_EQ(rig.grabs.replays, (std::vector<FakeKeyGrabs::Replay>{{2, pressedAt, row.replayedRelease}}));
    }
}

// Held for the duration the ring opens where the button went down, as a mouse trigger; its release
// is the panel's, and nothing is given back.
TEST(MiddleButtonHold, AHoldOpensTheRingAtThePress) {
    HoldRig rig;
    rig.registry->longPressDurationMS = 30;
    rig.press(QPoint(40, 50));
    EXPECT_EQ(rig.panel.count(HoldCall::showMenu), 0) << "nothing opens at the press";
    ASSERT_TRUE(test::spinUntil([&] { return rig.panel.count(HoldCall::showMenu) == 1; }, 5000));
    EXPECT_EQ(rig.panel.shownMenus.back().pointerAtPress, QPoint(40, 50));
    EXPECT_TRUE(rig.panel.shownMenus.back().releaseUsesMouseUp);
    EXPECT_EQ(rig.panel.shownMenus.back().operationMode, OperationMode::releaseOrClick);
    rig.release(QPoint(140, 50));
    test::drainEvents();
    EXPECT_TRUE(rig.grabs.replays.empty());
    EXPECT_EQ(rig.panel.count(HoldCall::showMenu), 1);

    // Let go after the duration, before the timer has had its turn: a hold all the same, and the
    // ring it opens is given that release.
    HoldRig late;
    late.registry->longPressDurationMS = 0;
    late.press(QPoint(10, 10));
    late.release(QPoint(10, 10));
    test::drainEvents();
    EXPECT_EQ(late.panel.count(HoldCall::showMenu), 1);
    EXPECT_EQ(late.panel.count(HoldCall::handleRelease), 1);
    EXPECT_TRUE(late.grabs.replays.empty());
}

// How long the button was held is what the server's times of the press and the release say, however
// late the program reads them: a busy program may read the release only after the long-press
// duration has passed on its own clock, or the timer may have its turn while the release, sent in
// time, still waits to be read (it is read first). A hold opens the ring and is given the release;
// a click goes back to the window.
TEST(MiddleButtonHold, IsJudgedByTheServersTimesHoweverLateTheEventsAreRead) {
    struct Row {
        const char* name;
        std::uint32_t pressedMS;
        std::uint32_t releasedMS;
        bool readAtTheTimeout; // else read while busy, after the duration
        bool opens;
    };
    const std::vector<Row> rows = {
        {"a click of 50 ms read late", 1000, 1050, false, false},
        {"a click of 50 ms across the server clock's wrap", 0xffffffe0u, 0x12u, false, false},
        {"a hold of 150 ms read late", 1000, 1150, false, true},
        {"a click of 50 ms waiting at the timeout", 5000, 5050, true, false},
        {"a hold of 150 ms waiting at the timeout", 5000, 5150, true, true},
    };
    const QPoint at(60, 70);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HoldRig rig;
        rig.registry->longPressDurationMS = 100;
        rig.grabs.fireButton(2, 0, KeyGrabEvent::press, at, row.pressedMS);
        if (row.readAtTheTimeout) {
            rig.grabs.queueButton(2, 0, KeyGrabEvent::release, at, row.releasedMS);
            ASSERT_TRUE(test::spinUntil([&] { return !rig.registry->isWaitingForHold(); }, 5000));
        } else {
            // Away from the loop for longer than the duration: the timer has not had its turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(130));
            rig.grabs.fireButton(2, 0, KeyGrabEvent::release, at, row.releasedMS);
        }
        test::drainEvents();
        EXPECT_FALSE(rig.registry->isWaitingForHold());
        EXPECT_EQ(rig.panel.count(HoldCall::showMenu), row.opens ? 1 : 0);
        EXPECT_EQ(rig.panel.count(HoldCall::handleRelease), row.opens ? 1 : 0);
        const std::vector<FakeKeyGrabs::Replay> givenBack =
            row.opens ? std::vector<FakeKeyGrabs::Replay>() : std::vector<FakeKeyGrabs::Replay>{{2, at, at}};
        EXPECT_EQ(rig.grabs.replays, givenBack);
    }
}

// The middle button with a modifier opens at the press, as every other button does.
TEST(MiddleButtonHold, WithAModifierTheRingOpensAtThePress) {
    HoldRig rig;
    rig.registry->longPressDurationMS = 60'000;
    rig.press(QPoint(5, 5), holdOption);
    test::drainEvents();
    ASSERT_EQ(rig.panel.count(HoldCall::showMenu), 1);
    EXPECT_EQ(rig.panel.shownMenus.back().operationMode, OperationMode::click);
    EXPECT_EQ(rig.panel.shownMenus.back().pointerAtPress, std::nullopt);
    rig.release(QPoint(5, 5), holdOption);
    EXPECT_TRUE(rig.grabs.replays.empty());
}

// Another application holds the button: it gets every click anyway, so a quick one opens nothing
// and nothing is given back; a hold opens the ring.
TEST(MiddleButtonHold, AWatchedButtonOpensOnlyWhenHeld) {
    HoldRig rig(true);
    ASSERT_EQ(rig.registry->grabbedButtonCount(), 1u); // the one with the modifier
    rig.registry->longPressDurationMS = 60'000;
    rig.mouse.send({GlobalMouseEvent::Kind::down, 2, QPoint(70, 80), 0});
    rig.mouse.send({GlobalMouseEvent::Kind::up, 2, QPoint(70, 80), 0});
    test::drainEvents();
    EXPECT_EQ(rig.panel.count(HoldCall::showMenu), 0);
    EXPECT_FALSE(rig.registry->isWaitingForHold());
    EXPECT_TRUE(rig.grabs.replays.empty());

    rig.registry->longPressDurationMS = 30;
    rig.mouse.send({GlobalMouseEvent::Kind::down, 2, QPoint(70, 80), 0});
    ASSERT_TRUE(test::spinUntil([&] { return rig.panel.count(HoldCall::showMenu) == 1; }, 5000));
    EXPECT_EQ(rig.panel.shownMenus.back().pointerAtPress, QPoint(70, 80));
}

// An excluded application coming forward during a hold ends it: nothing opens later.
TEST(MiddleButtonHold, AnExcludedApplicationInFrontEndsAWaitingHold) {
    HoldRig rig;
    rig.registry->longPressDurationMS = 30;
    rig.press(QPoint(1, 1));
    rig.registry->setExcludedAppKeys({QStringLiteral("editor")});
    EXPECT_FALSE(rig.registry->isWaitingForHold());
    test::drainEvents();
    EXPECT_EQ(rig.panel.count(HoldCall::showMenu), 0);
}

} // namespace
