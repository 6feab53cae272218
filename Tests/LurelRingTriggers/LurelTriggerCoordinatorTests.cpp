/*
 * Drives a LurelTriggerCoordinator with a fake mouse monitor and reads from a recording panel what
 * it was asked to show. A middle click or toggle() opens and hides the ring, while toggleBoard()
 * switches an open ring between the global items and a board for the frontmost application. What
 * the coordinator needs to know about that application comes from replaceable functions that
 * return coroutines. The tests let these answer late, so they await the task or spin the event
 * loop before they look at the panel.
 */
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/LurelTriggerCoordinator.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Support/RecordingLurelPanel.hpp"
#include "Support/TestEnvironment.hpp"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace tessarune;
using Call = test::RecordingLurelPanel::Call;
using Board = LurelTriggerCoordinator::Board;

namespace {

MenuItem item(const QString& title, int order) {
    return MenuItem(QUuid::createUuid(), title, LurelIcon::sfSymbol(QStringLiteral("star")), Action::openRing(), order);
}

// Answers after a real turn of the event loop, as the stores do.
template <class T>
QCoro::Task<T> later(T value) {
    // Both the timer and the value live in the coroutine's frame and so survive the wait. The
    // value is taken by copy because callers pass temporaries, to which a reference would dangle
    // once the coroutine is suspended.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await qCoro(timer).waitForTimeout();
    co_return value;
}

// The panel and the mouse come before the coordinator, which is built from them and is destroyed
// first.
struct CoordinatorRig {
    test::RecordingLurelPanel panel;
    FakeGlobalMouseMonitor mouse;
    LurelTriggerCoordinator coordinator{panel, &mouse};

    CoordinatorRig() { coordinator.items = {item(QStringLiteral("One"), 0)}; }
    void middleClick(std::int64_t button = 2) {
        mouse.send(GlobalMouseEvent{GlobalMouseEvent::Kind::down, button, QPoint(), 0});
        test::drainEvents();
    }
};

} // namespace

TEST(LurelTriggerCoordinator, InstallsTheMiddleButtonMonitorOnlyForMouseModes) {
    CoordinatorRig rig;
    EXPECT_EQ(rig.mouse.monitorCount(), 0u); // built and fed, never started
    rig.coordinator.start();
    EXPECT_TRUE(rig.coordinator.hasInputMonitoringPermission());
    EXPECT_EQ(rig.mouse.monitorCount(), 1u);
    EXPECT_EQ(rig.mouse.combinedMask(), unsigned(GlobalMouseMonitor::otherDown));
    // A change of mode takes effect while running: the monitor goes at once and returns with the
    // next mouse mode.
    rig.coordinator.updateTriggerMode(GlobalSettings::TriggerMode::globalHotkey);
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);
    rig.coordinator.updateTriggerMode(GlobalSettings::TriggerMode::middleClick);
    EXPECT_EQ(rig.mouse.monitorCount(), 1u);
    rig.coordinator.stop();
    EXPECT_EQ(rig.mouse.monitorCount(), 0u);

    // Durations are clamped to 100 to 500 ms: 50 becomes 100, 900 becomes 500, and 300 stays as
    // given.
    for (const auto& [given, stored] : std::vector<std::pair<int, int>>{{50, 100}, {900, 500}, {300, 300}}) {
        rig.coordinator.updateLongPressDurationMS(given);
        EXPECT_EQ(rig.coordinator.longPressDurationMS(), stored);
    }
}

TEST(LurelTriggerCoordinator, TheMiddleButtonTogglesTheRing) {
    CoordinatorRig rig;
    rig.coordinator.start();
    // Button 3 is sent through the same monitor, so the coordinator itself has to tell it from the
    // middle button, 2.
    rig.middleClick(3);
    EXPECT_TRUE(rig.panel.calls.empty());
    // Without a navigator the flat ring of the global items opens.
    rig.middleClick();
    ASSERT_EQ(rig.panel.flats.size(), 1u);
    EXPECT_EQ(rig.panel.flats[0].currentMode, QStringLiteral("Global"));
    EXPECT_EQ(rig.panel.flats[0].items.size(), 1u);
    rig.middleClick();
    EXPECT_EQ(rig.panel.count(Call::hide), 1);

    // With a navigator: the frontmost application's root menu, released by the mouse button.
    const QUuid profileID = QUuid::createUuid();
    const Menu menu(QUuid::createUuid(), profileID, QStringLiteral("Editor"));
    auto controller = MenusController::preview(
        {Profile(profileID, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), std::nullopt, {menu.id()})},
        {menu});
    rig.coordinator.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    rig.coordinator.resolveFrontmostBundleID = [] { return later(std::optional<QString>(QStringLiteral("org.example.Editor"))); };
    rig.coordinator.toggle();
    // toggle() returns before the resolver has answered, so the menu shows up only after some
    // turns of the event loop.
    ASSERT_TRUE(test::spinUntil([&] { return !rig.panel.shownMenus.empty(); }, 2000));
    EXPECT_EQ(rig.panel.shownMenus[0].root->id(), menu.id());
    EXPECT_TRUE(rig.panel.shownMenus[0].releaseUsesMouseUp);
    EXPECT_EQ(rig.panel.shownMenus[0].currentMode, QStringLiteral("Global"));

    // No root menu (no profile at all): the flat ring again.
    rig.panel.close();
    // The resolver still names the editor, but this controller has no profile or menu for it. The
    // panel was closed first, as a toggle on an open ring would hide it.
    auto empty = MenusController::preview({}, {});
    rig.coordinator.menuNavigator = std::make_shared<MenuNavigator>(*empty);
    rig.coordinator.toggle();
    ASSERT_TRUE(test::spinUntil([&] { return rig.panel.flats.size() == 2; }, 2000));
}

TEST(LurelTriggerCoordinator, TheBoardToggleOffersCreatesAndExpires) {
    CoordinatorRig rig;
    // Short enough to wait out, yet well above the 1 ms that later() takes, so that a second
    // toggle can still fall within the offer.
    rig.coordinator.pendingCreateExpiry = std::chrono::milliseconds(50);
    int created = 0;
    // The application has no board yet, which is what makes the first toggle offer to create one.
    rig.coordinator.resolveAppBoard = [] { return later(std::optional<Board>()); };
    rig.coordinator.resolveFrontmostName = [] { return later(std::optional<QString>(QStringLiteral("Notes"))); };
    rig.coordinator.createBoardForFrontmost = [&] {
        ++created;
        return later(std::optional<Board>(Board{{item(QStringLiteral("N"), 0)}, QStringLiteral("Notes")}));
    };

    test::awaitTask(rig.coordinator.toggleBoard()); // hidden: nothing
    EXPECT_TRUE(rig.panel.calls.empty());

    // Without a navigator the flat ring opens at once, so the board toggle right after it already
    // finds a visible ring.
    rig.coordinator.toggle();
    test::awaitTask(rig.coordinator.toggleBoard());
    EXPECT_EQ(rig.coordinator.pendingCreateName(), QStringLiteral("Notes"));
    EXPECT_EQ(rig.panel.flats.back().currentMode, QStringLiteral("＋Notes"));
    // Left alone, the offer expires and the global items come back.
    ASSERT_TRUE(test::spinUntil([&] { return !rig.coordinator.pendingCreateName(); }, 2000));
    EXPECT_EQ(rig.panel.flats.back().currentMode, QStringLiteral("Global"));

    // Two toggles in time create the board; a third returns to the global board.
    test::awaitTask(rig.coordinator.toggleBoard());
    // The first toggle only renews the offer; this one accepts it, hence a single creation.
    test::awaitTask(rig.coordinator.toggleBoard());
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(rig.coordinator.isAppBoardActive());
    EXPECT_EQ(rig.panel.flats.back().currentMode, QStringLiteral("Notes"));
    test::awaitTask(rig.coordinator.toggleBoard());
    EXPECT_FALSE(rig.coordinator.isAppBoardActive());
    EXPECT_EQ(rig.panel.flats.back().currentMode, QStringLiteral("Global"));

    // A failed creation stays global; no name at all changes nothing.
    rig.coordinator.createBoardForFrontmost = [] { return later(std::optional<Board>()); };
    // Again an offer and then its acceptance, but the creation now answers with no board.
    test::awaitTask(rig.coordinator.toggleBoard());
    test::awaitTask(rig.coordinator.toggleBoard());
    EXPECT_FALSE(rig.coordinator.isAppBoardActive());
    EXPECT_EQ(rig.panel.flats.back().currentMode, QStringLiteral("Global"));
    rig.coordinator.resolveFrontmostName = nullptr;
    // The count is compared, not the last mode: that reads "Global" either way and would hide a
    // needless update.
    const size_t updates = rig.panel.flats.size();
    test::awaitTask(rig.coordinator.toggleBoard());
    EXPECT_EQ(rig.panel.flats.size(), updates);
}
