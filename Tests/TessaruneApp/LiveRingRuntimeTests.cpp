#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Distribution/UpdateChannel.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"
#include "Features/LurelRing/Triggers/LurelTriggerCoordinator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Platform/Fake/FakeActiveWindowWatch.hpp"
#include "Platform/Fake/FakeAudioDevices.hpp"
#include "Platform/Fake/FakeBluetoothDevices.hpp"
#include "Platform/Fake/FakeClipboard.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeKeyEventPoster.hpp"
#include "Platform/Fake/FakeKeyGrabs.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/Fake/FakeProcessRunner.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Platform/Fake/FakeSecureInputCheck.hpp"
#include "Platform/Fake/FakeWindowPlacement.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/LiveRingRuntime.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

using namespace test::macKeys;
constexpr std::uint64_t commandShift = 0x120000;

struct RingPlatform {
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeDesktopAppIndex> applications = std::make_shared<FakeDesktopAppIndex>();
    std::shared_ptr<FakeActiveWindowWatch> watch = std::make_shared<FakeActiveWindowWatch>();
    std::shared_ptr<FakeKeyGrabs> grabs = std::make_shared<FakeKeyGrabs>();

    PlatformServices services() const {
        PlatformServices platform;
        platform.processes = std::make_shared<FakeProcessRunner>();
        platform.windows = windows;
        platform.activeWindowWatch = watch;
        platform.applications = applications;
        platform.keyPoster = std::make_shared<FakeKeyEventPoster>();
        platform.clipboard = std::make_shared<FakeClipboard>();
        platform.inputPermissions = std::make_shared<FakeInputPermissions>();
        platform.secureInput = std::make_shared<FakeSecureInputCheck>();
        platform.keyGrabs = grabs;
        platform.bluetooth = std::make_shared<FakeBluetoothDevices>();
        platform.audio = std::make_shared<FakeAudioDevices>();
        platform.defaultBrowser = std::make_shared<FakeDefaultBrowser>();
        platform.clock = std::make_shared<LiveAppClock>();
        platform.placement = std::make_shared<FakeWindowPlacement>();
        platform.mouseMonitor = std::make_shared<FakeGlobalMouseMonitor>();
        auto keyboard = std::make_shared<FakeKeyboardCapture>();
        platform.keyboardCapture = keyboard;
        platform.keyState = keyboard;
        platform.screens = std::make_shared<FakeScreenLayout>();
        return platform;
    }
};

} // namespace

// The ring opens on the menus snapshot itself: the list it shows reads the stored items in place,
// however long the list, and an edit published while it is shown leaves what it shows as it was.
TEST(LiveRingRuntime, AnOpenListSharesTheSnapshotItemsAndKeepsThemAcrossAnEdit) {
    RingPlatform fakes;
    ApplicationRoot root(fakes.services());
    LiveRingRuntime runtime(root);
    MenusController& menus = root.menus();
    Menu list(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Long"), MenuType::list);
    for (int index = 0; index < 3; ++index) {
        list.items.emplace_back(QUuid::createUuid(), QString::number(index), QStringLiteral("star"), Action::openRing(),
                                index);
    }
    list.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)), OperationMode::click)};
    ASSERT_TRUE(test::awaitTask(menus.addMenu(list)));
    runtime.setMenuNavigator(menus);
    runtime.rebind(menus.menus());

    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    test::drainEvents();
    ASSERT_TRUE(runtime.panel().isVisible());
    const SharedMenu stored = menus.sharedMenu(list.id());
    ASSERT_TRUE(runtime.panel().navigationStack());
    EXPECT_EQ(&runtime.panel().navigationStack()->root(), stored.get());
    EXPECT_EQ(&runtime.panel().currentItems(), &stored->items);
    EXPECT_EQ(runtime.panel().panel().listView().rowCount(), 3);

    test::awaitTask(menus.changeMenu(list.id(), [](Menu& menu) {
        menu.items[0].title = QStringLiteral("renamed");
        return true;
    }));
    EXPECT_EQ(menus.sharedMenu(list.id())->items[0].title, QStringLiteral("renamed"));
    EXPECT_EQ(runtime.panel().currentItems()[0].title, QStringLiteral("0"));
    EXPECT_EQ(stored->items[0].title, QStringLiteral("0"));
}

// A trigger is decided and opened on the one reading of the application in front taken at its last
// change: no look at the display between the key and the open, and the panel keeps that reading as
// the target of the chosen action. The menu for that application comes from the root's own menus,
// with nothing installed in the runtime.
TEST(LiveRingRuntime, ATriggerOpensOnTheReadingOfTheLastActiveWindowChange) {
    RingPlatform fakes;
    fakes.windows->windows = {{7, 700, QStringLiteral("editor"), QStringLiteral("Editor")}};
    fakes.windows->activeId = 7;
    fakes.applications->applications.insert(7, WindowApplication{QStringLiteral("org.example.Editor"), std::nullopt});
    int reads = 0;
    fakes.windows->beforeActiveWindow = [&] { ++reads; };
    ApplicationRoot root(fakes.services());
    LiveRingRuntime runtime(root);
    MenusController& menus = root.menus();
    const QUuid editorProfile = QUuid::createUuid();
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main"));
    menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)), OperationMode::click)};
    const Menu editorMenu(QUuid::createUuid(), editorProfile, QStringLiteral("Editor menu"));
    ASSERT_TRUE(test::awaitTask(menus.addProfile(Profile(editorProfile, QStringLiteral("Editor"),
                                                         QStringLiteral("org.example.Editor"), std::nullopt, {},
                                                         std::nullopt, RingEntryMode::direct))));
    ASSERT_TRUE(test::awaitTask(menus.addMenuToProfile(editorMenu)));
    ASSERT_TRUE(test::awaitTask(menus.addMenu(menu)));
    runtime.setMenuNavigator(menus);
    runtime.rebind(menus.menus());

    reads = 0;
    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    test::drainEvents();
    ASSERT_TRUE(runtime.panel().isVisible());
    EXPECT_EQ(reads, 0);
    ASSERT_TRUE(runtime.panel().navigationStack());
    EXPECT_EQ(runtime.panel().navigationStack()->root().id(), editorMenu.id()) << "the editor's profile opens directly";
    const std::optional<QString> editor = QStringLiteral("org.example.Editor");
    EXPECT_EQ(runtime.capturedTarget(), (CapturedTarget{700, editor}));

    // An excluded application comes forward: the registry gives the combination back.
    runtime.panel().hideImmediately();
    runtime.setExcludedAppKeys({QStringLiteral("org.example.Excluded")});
    fakes.windows->windows.push_back({8, 800, QStringLiteral("excluded"), QStringLiteral("Excluded")});
    fakes.applications->applications.insert(8, WindowApplication{QStringLiteral("org.example.Excluded"), std::nullopt});
    fakes.windows->activeId = 8;
    fakes.watch->announce();
    EXPECT_FALSE(fakes.grabs->isGrabbed(macSpace, commandShift));
    fakes.windows->activeId = 7;
    fakes.watch->announce();
    EXPECT_TRUE(fakes.grabs->isGrabbed(macSpace, commandShift));

}

// The whole chain from the Settings' view model to the running ring: a saved change of the ring's
// look reaches the next open through the runtime bridge, with no rebinding of its own.
TEST(LiveRingRuntime, AChangedSettingReachesTheNextOpen) {
    RingPlatform fakes;
    ApplicationRoot root(fakes.services());
    TessaruneShell::Parts parts;
    auto runtime = std::make_unique<LiveRingRuntime>(root);
    LiveRingRuntime& ring = *runtime;
    parts.runtime = std::move(runtime);
    parts.onboarding = std::make_unique<test::RecordingOnboarding>();
    parts.alerts = std::make_unique<test::RecordingAlerts>();
    parts.writeLine = [](const QString&) {};
    TessaruneShell shell(root, std::move(parts));
    ASSERT_EQ(test::awaitTask(shell.start({QStringLiteral("tessarune")})), std::nullopt);

    const auto open = [&] {
        EXPECT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press)) << "the starter hotkey";
        fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::release);
        test::drainEvents();
        return ring.panel().isVisible();
    };
    ASSERT_TRUE(open());
    EXPECT_EQ(ring.panel().ringAppearance(), GlobalSettingsViewModel::defaultAppearance());
    ring.panel().hideImmediately();

    const RingAppearance larger(RingAppearance::Fields{.ringScale = 1.2, .labelDisplay = RingAppearance::LabelDisplay::textOnly});
    ASSERT_TRUE(test::spinUntil([&] { return shell.globalSettings().isLoaded(); }));
    test::awaitTask(shell.globalSettings().edit([&](GlobalSettings& s) { s.ringAppearance = larger; }));
    test::drainEvents();
    ASSERT_TRUE(open());
    EXPECT_EQ(ring.panel().ringAppearance(), larger);
    EXPECT_DOUBLE_EQ(ring.panel().panel().ringView().content().scale, 1.2);
    ring.panel().hideImmediately();
}

namespace {

// A runtime over fakes with one menu on the default hotkey, not yet bound.
struct RingWarmUp : ::testing::Test {
    RingPlatform fakes;
    ApplicationRoot root{fakes.services()};
    LiveRingRuntime runtime{root};
    Menu menu{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main")};
    std::shared_ptr<MenusController> menus;

    void SetUp() override {
        menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(macSpace, commandShift)), OperationMode::click)};
        menus = MenusController::preview({}, {menu});
        runtime.setMenuNavigator(*menus);
    }

    // Runs the loop until what was queued before this call has run.
    static void runQueuedWork() {
        bool reached = false;
        QTimer::singleShot(0, [&] { reached = true; });
        test::spinUntil([&] { return reached; });
    }
};

} // namespace

// The first binding makes the hotkey live at once and leaves the warm-up to the loop's later turns;
// the warm-up then makes the panel's native window, once.
TEST_F(RingWarmUp, TheTriggersAreLiveBeforeTheWarmUpWhichComesOnTheNextTurn) {
    FloatingLurelPanel& panel = runtime.panel().panel();
    runtime.rebind({menu});
    EXPECT_TRUE(fakes.grabs->isGrabbed(macSpace, commandShift));
    EXPECT_FALSE(panel.testAttribute(Qt::WA_WState_Created)) << "nothing painted before the triggers are live";

    ASSERT_TRUE(test::spinUntil([&] { return panel.testAttribute(Qt::WA_WState_Created); }));
    ASSERT_TRUE(test::spinUntil([&] { return !runtime.panel().isWarmingMenus() && !panel.isPrewarming() && !panel.isVisible(); }));

    // A later binding warms nothing up again.
    runtime.rebind({menu});
    runQueuedWork();
    EXPECT_FALSE(panel.isPrewarming());
    EXPECT_FALSE(panel.isVisible());
}

// What waits for the warm-up (the memory hand-back) never runs under an open ring, not even one that
// opened in the turn the warm-up ended: it runs once that ring has closed.
TEST_F(RingWarmUp, WhatWaitsForTheWarmUpWaitsForAnOpenRingToClose) {
    int ran = 0;
    bool ranUnderARing = false;
    runtime.whenWarmedUp([&] {
        ++ran;
        ranUnderARing = runtime.panel().isVisible() || runtime.panel().isClosing();
    });
    FloatingLurelPanelController& controller = runtime.panel();
    controller.onWarmedUp = [&controller, warmedUp = controller.onWarmedUp] {
        controller.show({}, QStringLiteral("Main"), 200, RingAppearance());
        warmedUp();
    };
    runtime.rebind({menu});
    ASSERT_TRUE(test::spinUntil([&] { return controller.isVisible(); }));
    runQueuedWork();
    test::drainEvents();
    EXPECT_EQ(ran, 0) << "ran under the open ring";

    controller.hideImmediately();
    EXPECT_TRUE(test::spinUntil([&] { return ran == 1; }));
    EXPECT_FALSE(ranUnderARing);
}

// A hotkey pressed before the warm-up has run opens the ring, and the warm-up leaves it open.
TEST_F(RingWarmUp, AHotkeyBeforeTheWarmUpOpensTheRingAndTheWarmUpLeavesItOpen) {
    runtime.rebind({menu});
    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::release);
    runQueuedWork();
    test::drainEvents();
    EXPECT_TRUE(runtime.panel().isVisible());
    EXPECT_TRUE(runtime.panel().panel().isVisible());
    EXPECT_FALSE(runtime.panel().panel().isPrewarming());
    EXPECT_EQ(runtime.panel().panel().ringView().content().currentMode, QStringLiteral("Main"));
    runtime.panel().hideImmediately();
}

// Stopped as the program ends: an open ring closes and the keys are given back; a press already
// queued, a later binding (the edits settling publish menus) and a change of the window in front
// open and take nothing.
TEST_F(RingWarmUp, StoppedForTheQuitNothingOpensARingOrTakesTheKeysAgain) {
    runtime.rebind({menu});
    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::release);
    ASSERT_TRUE(test::spinUntil([&] { return runtime.panel().isVisible(); }));
    runtime.panel().hideImmediately();
    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press)); // its opening is queued
    fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::release);

    runtime.stop();
    EXPECT_FALSE(runtime.panel().isVisible());
    EXPECT_TRUE(fakes.grabs->grabbed().empty());
    runQueuedWork();
    test::drainEvents();
    EXPECT_FALSE(runtime.panel().isVisible()) << "the press queued before the stop opened the ring";

    runtime.rebind({menu});
    fakes.watch->announce();
    runtime.registry().frontmostChanged();
    EXPECT_TRUE(fakes.grabs->grabbed().empty());
    EXPECT_FALSE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    runQueuedWork();
    EXPECT_FALSE(runtime.panel().isVisible());
}

// A ring open when the program ends closes at once.
TEST_F(RingWarmUp, AnOpenRingClosesWhenTheProgramEnds) {
    runtime.rebind({menu});
    ASSERT_TRUE(fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::press));
    fakes.grabs->fire(macSpace, commandShift, KeyGrabEvent::release);
    ASSERT_TRUE(test::spinUntil([&] { return runtime.panel().isVisible(); }));
    runtime.stop();
    EXPECT_FALSE(runtime.panel().isVisible());
    EXPECT_FALSE(runtime.panel().panel().isVisible());
}

// The ring's window and views (which load fonts) are not made before the triggers are live: the
// warm-up on the next turn makes them, once.
TEST_F(RingWarmUp, TheRingsWindowIsMadeOnlyAfterTheTriggersAreLive) {
    const auto ringWindows = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::count_if(widgets.cbegin(), widgets.cend(),
                             [](QWidget* widget) { return qobject_cast<FloatingLurelPanel*>(widget) != nullptr; });
    };
    EXPECT_EQ(ringWindows(), 0) << "made with the runtime";
    runtime.rebind({menu});
    EXPECT_TRUE(fakes.grabs->isGrabbed(macSpace, commandShift));
    EXPECT_EQ(ringWindows(), 0) << "made before the triggers were live";

    runQueuedWork();
    EXPECT_EQ(ringWindows(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return !runtime.panel().panel().isPrewarming(); }));
    runtime.rebind({menu});
    runQueuedWork();
    EXPECT_EQ(ringWindows(), 1);
}

// The older board path is equipped with the application in front as the tracker holds it, that
// application's board, its name and a new board for it; the coordinator itself is never started.
TEST(LiveRingRuntime, TheBoardCoordinatorsResolversReadTheApplicationInFrontAndItsBoard) {
    RingPlatform fakes;
    ApplicationRoot root(fakes.services());
    LiveRingRuntime runtime(root);
    LurelTriggerCoordinator& coordinator = runtime.coordinator();
    test::awaitTask(root.boards().loadBoards({}));
    EXPECT_FALSE(coordinator.hasMouseMonitor());

    // Nothing in front: nothing is answered and no board is made.
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostBundleID()), std::nullopt);
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostName()), std::nullopt);
    EXPECT_FALSE(test::awaitTask(coordinator.resolveAppBoard()));
    EXPECT_FALSE(test::awaitTask(coordinator.createBoardForFrontmost()));

    const QString editor = QStringLiteral("org.example.Editor");
    fakes.applications->scriptedEntries = {test::desktopEntry("org.example.Editor", "Text Editor")};
    fakes.windows->windows = {{7, 700, QStringLiteral("editor"), QStringLiteral("Editor")},
                              {8, 800, QStringLiteral("tool"), QStringLiteral("Tool")}};
    fakes.applications->applications.insert(7, WindowApplication{editor, std::nullopt});
    fakes.applications->applications.insert(8, WindowApplication{std::nullopt, QStringLiteral("/opt/tool/bin/tool")});
    fakes.windows->activeId = 7;
    fakes.watch->announce();
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostBundleID()), editor);
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostName()), QStringLiteral("Text Editor"));
    EXPECT_FALSE(test::awaitTask(coordinator.resolveAppBoard())) << "no board of its own yet";

    const std::optional<LurelTriggerCoordinator::Board> created = test::awaitTask(coordinator.createBoardForFrontmost());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, QStringLiteral("Text Editor"));
    ASSERT_TRUE(root.boards().board(editor)) << "stored in the boards";
    const std::optional<LurelTriggerCoordinator::Board> found = test::awaitTask(coordinator.resolveAppBoard());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Text Editor"));

    // An application the desktop does not list is named by its executable.
    fakes.windows->activeId = 8;
    fakes.watch->announce();
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostBundleID()), QStringLiteral("exec:/opt/tool/bin/tool"));
    EXPECT_EQ(test::awaitTask(coordinator.resolveFrontmostName()), QStringLiteral("tool"));
    EXPECT_FALSE(test::awaitTask(coordinator.resolveAppBoard()));
}
