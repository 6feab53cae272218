#include "Features/LurelRing/Panel/FloatingLurelPanelController.hpp"
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include "Platform/Fake/FakeFloatingWindowSupport.hpp"
#include "Platform/Fake/FakeGlobalMouseMonitor.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "Platform/Fake/FakeScreenSaverWatch.hpp"
#include "Support/ManualAppClock.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <QElapsedTimer>
#include <QMap>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace tessarune;

namespace {

constexpr std::uint16_t escape = FloatingLurelPanelController::escapeKeyCode;
constexpr std::uint16_t key1 = 18; // "1" on the number row
constexpr std::uint16_t key2 = 19;

// Answers after a real turn of the event loop, as the Shortcuts tool would.
QCoro::Task<QStringList> namesLater(QStringList names) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return names;
}

MenuItem itemAt(int order, const QString& title, Action action = Action::urlOpen(QStringLiteral("https://x.test"))) {
    return MenuItem(QUuid::createUuid(), title, LurelIcon::sfSymbol(QStringLiteral("star")), std::move(action), order);
}

RingAppearance appearance(bool animations) {
    return RingAppearance(RingAppearance::Fields{.animationsEnabled = animations});
}

// Runs the event loop for `ms` milliseconds: for a time that is itself the point (a key held down)
// or to prove that nothing happens in it. What is expected to happen is waited for with spinUntil.
void waitMs(int ms) {
    QElapsedTimer clock;
    clock.start();
    test::spinUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

struct PanelFixture : ::testing::Test {
    FakeKeyboardCapture keyboard;
    FakeScreenLayout screens;
    FakeGlobalMouseMonitor mouse;
    FakeFloatingWindowSupport window;
    FakeScreenSaverWatch screenSaver;
    test::ManualAppClock clock;
    QMap<QString, QStringList> folders;
    std::unique_ptr<FloatingLurelPanelController> controller;
    std::vector<QString> activated;
    int didHide = 0;

    Menu root{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Root")};
    Menu sub{QUuid::createUuid(), root.profileID, QStringLiteral("Sub")};
    Menu subSub{QUuid::createUuid(), root.profileID, QStringLiteral("SubSub"), MenuType::list};

    void SetUp() override {
        makeController();
        root.items = {itemAt(0, QStringLiteral("r0")), itemAt(1, QStringLiteral("r1")),
                      itemAt(2, QStringLiteral("to sub"), Action::openMenu(sub.id())),
                      itemAt(3, QStringLiteral("folder"), Action::openShortcutFolder(QStringLiteral("F")))};
        sub.items = {itemAt(0, QStringLiteral("s0")), itemAt(1, QStringLiteral("to subsub"), Action::openMenu(subSub.id()))};
        subSub.items = {itemAt(0, QStringLiteral("ss0"))};
    }

    // A controller of its own, as the program makes it: nothing warmed up yet.
    void makeController() {
        FloatingLurelPanelServices services = FloatingLurelPanelServices::over(keyboard, screens, mouse, &window);
        services.captureFrontmost = [] { return CapturedTarget{4242, QStringLiteral("editor")}; };
        services.shortcutRecipes = [this](QString folder) { return namesLater(folders.value(folder)); };
        services.clock = &clock;
        services.screenSaver = &screenSaver;
        controller = std::make_unique<FloatingLurelPanelController>(services);
        QObject::connect(controller.get(), &FloatingLurelPanelController::activated,
                         [this](const MenuItem& item) { activated.push_back(item.title); });
        controller->onDidHide = [this] { ++didHide; };
    }

    ShowMenuRequest request(OperationMode mode, bool mouseTrigger = false, bool animations = true) {
        ShowMenuRequest value{std::make_shared<const Menu>(root), nullptr, mode, 200, RingAppearance(), QString(),
                              std::nullopt, std::nullopt, false, std::nullopt};
        value.resolveSubmenu = [this](const QUuid& id) -> SharedMenu {
            for (const Menu* menu : {&root, &sub, &subSub}) {
                if (menu->id() == id) {
                    return std::make_shared<const Menu>(*menu);
                }
            }
            return nullptr;
        };
        value.operationMode = mode;
        value.ringAppearance = appearance(animations);
        value.currentMode = QStringLiteral("Global");
        value.coreText = QStringLiteral("Editor");
        value.coreIconBundleID = QStringLiteral("editor");
        value.releaseUsesMouseUp = mouseTrigger;
        return value;
    }

    LurelRingView& ring() { return controller->panel().ringView(); }
    const MenuItem& rootItem(int index) { return root.items.at(std::size_t(index)); }

    // Nothing of the showing is left running.
    void expectNothingTaken() {
        EXPECT_FALSE(keyboard.isRunning());
        EXPECT_EQ(mouse.monitorCount(), 0u);
        EXPECT_FALSE(controller->isEscapePollRunning());
        EXPECT_FALSE(controller->isKeyCaptureRunning());
    }
};

TEST_F(PanelFixture, OpensAtThePointerAndTakesInputOnlyWhileShown) {
    expectNothingTaken();
    screens.pointer = QPoint(100, 540);
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    ASSERT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->panel().isVisible());
    // Near the left edge the drawn ring, not the whole panel, stays 8 inside the screen.
    const QRectF reach = controller->panel().reachRect();
    EXPECT_GT(reach.left(), 100) << "the ring draws well inside its panel";
    const QPoint nearEdge(int(std::lround(8 - reach.left())), 228);
    EXPECT_EQ(controller->panel().pos(), nearEdge);
    EXPECT_EQ(controller->capturedTarget(), (CapturedTarget{4242, QStringLiteral("editor")}));
    EXPECT_TRUE(keyboard.isRunning());
    EXPECT_EQ(mouse.combinedMask(), unsigned(GlobalMouseMonitor::leftDown | GlobalMouseMonitor::rightDown |
                                             GlobalMouseMonitor::anyUp | GlobalMouseMonitor::moved));
    EXPECT_FALSE(controller->isEscapePollRunning()) << "Escape comes through the capture: nothing polls";
    EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));
    EXPECT_EQ(ring().content().coreIconBundleID, QStringLiteral("editor"));
    EXPECT_TRUE(controller->revealState()->isExpanded());
    EXPECT_FALSE(window.inputShape.isEmpty());

    // A second show while shown is ignored.
    screens.pointer = QPoint(960, 540);
    controller->show({}, QStringLiteral("x"), 200, RingAppearance());
    EXPECT_EQ(controller->panel().pos(), nearEdge);

    controller->hideImmediately();
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_EQ(didHide, 1);
    expectNothingTaken();
    EXPECT_FALSE(controller->isClosePending());
    controller->hideImmediately();
    EXPECT_EQ(didHide, 1);

    // A flat ring from a hotkey: click monitor only.
    controller->show({itemAt(0, QStringLiteral("a"))}, QStringLiteral("Global"), 200, RingAppearance());
    EXPECT_EQ(mouse.combinedMask(), unsigned(GlobalMouseMonitor::leftDown | GlobalMouseMonitor::rightDown));
    EXPECT_EQ(controller->panel().pos(), QPoint(648, 228));
}

TEST_F(PanelFixture, PrewarmLeavesNothingShownOrRunning) {
    controller->prewarm({std::make_shared<const Menu>(root), std::make_shared<const Menu>(subSub)});
    EXPECT_FALSE(controller->isClosing());
    EXPECT_TRUE(test::spinUntil([&] { return !controller->isWarmingMenus() && !controller->panel().isPrewarming(); }));
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_FALSE(controller->isVisible());
    expectNothingTaken();

    // An open while the warm-up is still on screen takes the panel over.
    controller->prewarm();
    controller->showMenu(request(OperationMode::click));
    EXPECT_TRUE(test::spinUntil([&] { return controller->panel().isVisible(); }));
    EXPECT_EQ(controller->panel().pos(), QPoint(648, 228));
    controller->hideImmediately();
}

// Counts the frames a widget paints.
struct WarmUpPaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Runs the loop until what was queued before this call has run.
void settleQueuedWork() {
    bool reached = false;
    QTimer::singleShot(0, [&] { reached = true; });
    test::spinUntil([&] { return reached; });
}

TEST_F(PanelFixture, AnOpenDuringTheWarmUpStaysShownWhenTheWarmUpEnds) {
    enum class When { beforeTheWindow, windowShown, afterFirstFrame };
    for (const When when : {When::beforeTheWindow, When::windowShown, When::afterFirstFrame}) {
        SCOPED_TRACE(when == When::beforeTheWindow ? "opened before the warm-up showed its window"
                     : when == When::windowShown   ? "opened once the warm-up showed its window"
                                                   : "opened after the warm-up's first frame");
        makeController();
        WarmUpPaintCounter frames;
        controller->panel().installEventFilter(&frames);
        controller->prewarm({std::make_shared<const Menu>(root), std::make_shared<const Menu>(subSub)});
        EXPECT_FALSE(controller->panel().isVisible()) << "the warm-up's steps come on later turns of the loop";
        if (when != When::beforeTheWindow) {
            ASSERT_TRUE(test::spinUntil([&] { return controller->panel().isPrewarming(); }));
        }
        if (when == When::afterFirstFrame) {
            ASSERT_TRUE(test::spinUntil([&] { return frames.paints > 0; }));
        }
        const int before = frames.paints;
        controller->showMenu(request(OperationMode::click));
        ASSERT_TRUE(test::spinUntil([&] { return frames.paints > before; }));
        settleQueuedWork();
        EXPECT_TRUE(controller->isVisible());
        EXPECT_TRUE(controller->panel().isVisible());
        EXPECT_FALSE(controller->panel().isPrewarming());
        EXPECT_EQ(controller->panel().pos(), QPoint(648, 228));
        EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));

        // A warm-up asked for while the ring is open leaves it as it is.
        controller->prewarm({std::make_shared<const Menu>(root)});
        settleQueuedWork();
        EXPECT_TRUE(controller->panel().isVisible());
        EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));
        controller->hideImmediately();
        controller->panel().removeEventFilter(&frames);

        // The rest of the warm-up follows the close, and leaves the panel hidden.
        EXPECT_TRUE(test::spinUntil([&] { return !controller->isWarmingMenus() && !controller->panel().isPrewarming(); }));
        EXPECT_FALSE(controller->panel().isVisible());
    }
}

// The warm-up runs its steps (the window, the samples, the menus) on later turns of the loop: a
// trigger that comes meanwhile opens the ring, the steps wait while it shows and run once it has
// gone, leaving the empty ring.
TEST_F(PanelFixture, TheWarmUpPaintsItsMenusOnLaterTurnsAndWaitsWhileARingIsOpen) {
    int warmed = 0;
    controller->onWarmedUp = [&] { ++warmed; };
    controller->prewarm({std::make_shared<const Menu>(root), std::make_shared<const Menu>(subSub)});
    EXPECT_TRUE(controller->isWarmingMenus());
    ASSERT_TRUE(test::spinUntil([&] { return controller->panel().isPrewarming(); }));

    WarmUpPaintCounter frames;
    controller->panel().installEventFilter(&frames);
    controller->showMenu(request(OperationMode::click));
    ASSERT_TRUE(test::spinUntil([&] { return frames.paints > 0; }));
    settleQueuedWork();
    EXPECT_TRUE(controller->isWarmingMenus()) << "a menu was painted under the open ring";
    EXPECT_EQ(warmed, 0);
    EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));

    controller->hideImmediately();
    EXPECT_TRUE(test::spinUntil([&] { return warmed == 1; }));
    EXPECT_FALSE(controller->isWarmingMenus());
    EXPECT_TRUE(ring().content().items.empty());
    EXPECT_FALSE(controller->panel().isVisible());
    controller->panel().removeEventFilter(&frames);
}

// A trigger's key is read while a warm-up step paints (the display's socket is served before the
// loop's timers) and its open is queued from there, as the trigger registry does: the open comes
// before the warm-up's next step, not after it.
TEST_F(PanelFixture, AnOpenQueuedWhileAWarmUpStepRunsGoesBeforeTheNextStep) {
    Menu first{QUuid::createUuid(), root.profileID, QStringLiteral("First")};
    Menu second{QUuid::createUuid(), root.profileID, QStringLiteral("Second")};
    first.items = second.items = {itemAt(0, QStringLiteral("x"))};

    // Once, at the first menu's painting.
    struct KeyReadWhilePainting : QObject {
        std::function<bool()> due;
        std::function<void()> read;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && read && due()) {
                std::exchange(read, nullptr)();
            }
            return false;
        }
    } keyRead;
    std::optional<QString> paintedBeforeTheOpen;
    keyRead.due = [&] { return ring().content().currentMode == QStringLiteral("First"); };
    keyRead.read = [&] {
        // A zero timer started now runs before the one the step starts for the next step.
        QTimer::singleShot(0, [&] {
            QMetaObject::invokeMethod(
                controller.get(),
                [&] {
                    paintedBeforeTheOpen = ring().content().currentMode;
                    controller->showMenu(request(OperationMode::click));
                },
                Qt::QueuedConnection);
        });
    };
    ring().installEventFilter(&keyRead);
    controller->prewarm({std::make_shared<const Menu>(first), std::make_shared<const Menu>(second)});
    ASSERT_TRUE(test::spinUntil([&] { return paintedBeforeTheOpen.has_value(); }));
    EXPECT_EQ(*paintedBeforeTheOpen, QStringLiteral("First")) << "the next menu was painted before the open";
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->isWarmingMenus()) << "the second menu waits while the ring is open";
    ring().removeEventFilter(&keyRead);
    controller->hideImmediately();
    EXPECT_TRUE(test::spinUntil([&] { return !controller->isWarmingMenus(); }));
}

TEST_F(PanelFixture, CloseAnimationAndShowingAgainDuringIt) {
    controller->showMenu(request(OperationMode::click));
    controller->hide();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(controller->isClosing());
    EXPECT_FALSE(controller->revealState()->isExpanded());
    expectNothingTaken();

    // Shown again within the close time: the stale close must not take it away, even once it is due.
    const int closeMs = int(std::lround(LurelRevealTiming::totalCloseDuration * 1000));
    ASSERT_TRUE(controller->isClosing());
    controller->showMenu(request(OperationMode::click));
    waitMs(2 * closeMs);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(controller->panel().isVisible());

    // Closed normally, the panel goes after the close animation, not before: told by when it goes,
    // which holds however long this machine takes to get there.
    QElapsedTimer closing;
    closing.start();
    controller->hide();
    EXPECT_TRUE(controller->panel().isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return !controller->panel().isVisible(); }));
    EXPECT_GE(closing.elapsed(), closeMs) << "the panel went before its close animation";
    EXPECT_FALSE(controller->isClosePending());

    // With animations off the panel goes at once.
    controller->showMenu(request(OperationMode::click, false, false));
    controller->hide();
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_FALSE(controller->isClosePending());
}

TEST_F(PanelFixture, InputDuringTheCloseAnimationRunsNothing) {
    controller->showMenu(request(OperationMode::click));
    controller->hide();
    ASSERT_TRUE(controller->isClosing());
    ring().onActivate(rootItem(0));
    ring().onHoverItem(rootItem(1));
    emit controller->panel().listView().itemActivated(rootItem(0));
    EXPECT_FALSE(keyboard.press(key1, QStringLiteral("1")));
    controller->handleRelease();
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(controller->hoveredItem());
    EXPECT_EQ(didHide, 1);
}

TEST_F(PanelFixture, OneEscapePressPopsOneLevelThroughTheCaptureOrThePoll) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "polled: the capture was refused" : "captured");
        keyboard.refuse = refused;
        controller->showMenu(request(OperationMode::click));
        EXPECT_EQ(controller->isEscapePollRunning(), refused);
        ring().onActivate(rootItem(2));                  // into Sub
        ring().onActivate(sub.items.at(1));              // into SubSub (a list)
        ASSERT_EQ(controller->navigationStack()->depth(), 3);
        EXPECT_EQ(controller->panel().content(), FloatingLurelPanel::Content::list);

        // A press, held for a while, then let go (long enough for the poll to see it up).
        const auto tapEscape = [&](const std::function<bool()>& handled) {
            keyboard.press(escape);
            EXPECT_TRUE(test::spinUntil(handled));
            waitMs(3 * FloatingLurelPanelController::escapePollMs);
            keyboard.release(escape);
            waitMs(refused ? 3 * FloatingLurelPanelController::escapePollMs : 0);
        };
        tapEscape([&] { return controller->navigationStack()->depth() == 2; });
        EXPECT_EQ(controller->navigationStack()->depth(), 2) << "held, the key pops once";
        EXPECT_EQ(ring().content().currentMode, QStringLiteral("Sub"));

        // The next press leaves the sub-menu: the root again with its own core text and icon.
        tapEscape([&] { return controller->navigationStack()->isAtRoot(); });
        EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));
        EXPECT_EQ(ring().content().coreIconBundleID, QStringLiteral("editor"));
        EXPECT_EQ(controller->currentItems().size(), root.items.size());

        // At the root Escape closes with the animation.
        keyboard.press(escape);
        EXPECT_TRUE(test::spinUntil([&] { return !controller->isVisible(); }));
        EXPECT_TRUE(controller->isClosing());
        keyboard.release(escape);
        controller->hideImmediately();
        ASSERT_TRUE(test::spinUntil([&] { return !controller->panel().isVisible(); }));
        expectNothingTaken();
    }
}

TEST_F(PanelFixture, AForgottenRingGivesTheKeyboardBack) {
    LogCapture log;
    controller->showMenu(request(OperationMode::click));
    ASSERT_TRUE(test::spinUntil([&] { return clock.sleepers() == 1; }));

    // Input puts the end off without a timer of its own: one sleep for the whole showing.
    clock.advance(50);
    keyboard.type({false, key1, {}, 0});
    test::drainEvents();
    EXPECT_EQ(clock.sleepers(), 1);
    clock.advance(50); // 100 s open, 50 s since the input
    test::drainEvents();
    EXPECT_TRUE(controller->isVisible());
    clock.advance(10);
    ASSERT_TRUE(test::spinUntil([&] { return !controller->isVisible(); }));
    EXPECT_FALSE(controller->panel().isVisible()) << "closed at once, no animation left running";
    expectNothingTaken();
    EXPECT_FALSE(controller->isIdleWatchRunning());
    EXPECT_EQ(log.countContaining(QStringLiteral("closed after 60 s without input")), 1);

    // A ring closed by hand leaves no time-out behind that could close the next showing early.
    controller->showMenu(request(OperationMode::click));
    clock.advance(30);
    controller->hideImmediately();
    EXPECT_EQ(clock.sleepers(), 0);
    controller->showMenu(request(OperationMode::click));
    clock.advance(59);
    test::drainEvents();
    EXPECT_TRUE(controller->isVisible());
    clock.advance(1);
    EXPECT_TRUE(test::spinUntil([&] { return !controller->isVisible(); }));
    EXPECT_EQ(didHide, 3);
}

TEST_F(PanelFixture, TheScreensaverComingOnClosesTheRingAtOnce) {
    controller->showMenu(request(OperationMode::click));
    screenSaver.setActive(false);
    EXPECT_TRUE(controller->isVisible());
    screenSaver.setActive(true);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(controller->panel().isVisible());
    expectNothingTaken();
    EXPECT_EQ(clock.sleepers(), 0);
    screenSaver.setActive(true); // already closed: nothing more
    EXPECT_EQ(didHide, 1);
}

TEST_F(PanelFixture, ReleaseOfTheTrigger) {
    // Over a hovered item: runs it and closes at once.
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    ring().onHoverItem(rootItem(1));
    controller->handleRelease();
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("r1")});
    EXPECT_FALSE(controller->panel().isVisible());

    // Nothing hovered: stays open for a click, which then runs and closes.
    activated.clear();
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    ring().onHoverItem(rootItem(1));
    ring().onHoverItem(std::nullopt);
    controller->handleRelease();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->modeState()->phase, TriggerPhase::openReleased);
    ring().onActivate(rootItem(0));
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("r0")});
    EXPECT_FALSE(controller->isVisible());

    // Over a sub-menu item: enters it and stays open, waiting for a click.
    activated.clear();
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    ring().onHoverItem(rootItem(2));
    controller->handleRelease();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->navigationStack()->depth(), 2);
    EXPECT_EQ(controller->modeState()->phase, TriggerPhase::openReleased);
    EXPECT_FALSE(controller->hoveredItem());
    EXPECT_TRUE(activated.empty());
    controller->hideImmediately();
}

// Stored menus that open one another in a loop (SubSub back to Root, SubSub to itself): entering a
// menu already entered stops where it is, by a click or by the trigger's release.
TEST_F(PanelFixture, ASubmenuChainThatLoopsStopsAtTheMenuAlreadyEntered) {
    subSub.items = {itemAt(0, QStringLiteral("back to root"), Action::openMenu(root.id())),
                    itemAt(1, QStringLiteral("to itself"), Action::openMenu(subSub.id())),
                    itemAt(2, QStringLiteral("to sub"), Action::openMenu(sub.id()))};
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    ring().onHoverItem(rootItem(2));
    controller->handleRelease();
    ring().onActivate(sub.items.at(1));
    ASSERT_EQ(controller->navigationStack()->depth(), 3);
    for (int round = 0; round < 3; ++round) {
        for (const MenuItem& loop : subSub.items) {
            ring().onActivate(loop);
            EXPECT_EQ(controller->navigationStack()->depth(), 3) << loop.title.toStdString();
            EXPECT_EQ(controller->navigationStack()->current().id(), subSub.id());
        }
    }
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(controller->currentItems().size(), subSub.items.size());
    controller->hideImmediately();
}

TEST_F(PanelFixture, MouseMonitorsUseGlobalPositionsAndSkipClicksOnThePanel) {
    // The pointer's monitor is 2x: X reports device pixels.
    screens.areas = {ScreenArea{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 2.0, true}};
    screens.pointer = QPoint(720, 450);
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    const QPoint centre = controller->panel().pos() + QPoint(312, 312);
    ASSERT_EQ(centre, QPoint(720, 450));

    // A click on the ring's centre (device 1440, 900) is the panel's own: no close, and its release
    // is not the trigger's.
    mouse.send({GlobalMouseEvent::Kind::down, 0, centre * 2, 0});
    mouse.send({GlobalMouseEvent::Kind::up, 0, centre * 2, 0});
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->modeState()->phase, TriggerPhase::openHolding);

    // The trigger button coming up anywhere is the release.
    mouse.send({GlobalMouseEvent::Kind::up, 2, centre * 2, 0});
    EXPECT_EQ(controller->modeState()->phase, TriggerPhase::openReleased);

    // Inside the 624 box but outside what is drawn (a corner) counts as outside.
    mouse.send({GlobalMouseEvent::Kind::down, 1, (controller->panel().pos() + QPoint(4, 4)) * 2, 0});
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(controller->isClosing());
    expectNothingTaken();
}

// A ring opened by a held button is centred where the button went down (device pixels, here on a 2x
// monitor), not where the pointer has gone since.
TEST_F(PanelFixture, OpensWhereAHeldButtonWentDown) {
    screens.areas = {ScreenArea{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 2.0, true}};
    screens.pointer = QPoint(720, 450);
    ShowMenuRequest held = request(OperationMode::releaseOrClick, true);
    held.pointerAtPress = QPoint(800, 1000);
    controller->showMenu(std::move(held));
    EXPECT_EQ(controller->panel().pos() + QPoint(312, 312), QPoint(400, 500));
    controller->hideImmediately();
}

TEST_F(PanelFixture, RawMotionHoversWhileTheTriggerButtonIsHeld) {
    controller->showMenu(request(OperationMode::releaseOrClick, true));
    const QPoint topSlot = controller->panel().pos() + QPoint(312, 312 - 128); // slot 0's centre
    mouse.send({GlobalMouseEvent::Kind::moved, std::nullopt, topSlot, 0});
    ASSERT_TRUE(controller->hoveredItem());
    EXPECT_EQ(controller->hoveredItem()->title, QStringLiteral("r0"));
    mouse.send({GlobalMouseEvent::Kind::moved, std::nullopt, QPoint(1900, 1000), 0});
    EXPECT_FALSE(controller->hoveredItem());

    // Released over the item: it runs.
    mouse.send({GlobalMouseEvent::Kind::moved, std::nullopt, topSlot, 0});
    mouse.send({GlobalMouseEvent::Kind::up, 2, topSlot, 0});
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("r0")});
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(PanelFixture, ShortcutFoldersBecomeRingsOrLists) {
    const struct {
        int count;
        std::optional<MenuType> type; // none: nothing pushed
        int items;
    } cases[] = {{0, std::nullopt, 0}, {12, MenuType::pie, 12}, {13, MenuType::list, 13}, {30, MenuType::list, 24}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.count);
        QStringList names;
        for (int index = 0; index < example.count; ++index) {
            names << QStringLiteral("shortcut %1").arg(index);
        }
        folders[QStringLiteral("F")] = names;
        controller->showMenu(request(OperationMode::click));
        ring().onActivate(rootItem(3));
        if (!example.type) {
            waitMs(100);
            EXPECT_TRUE(controller->navigationStack()->isAtRoot());
        } else {
            ASSERT_TRUE(test::spinUntil([&] { return controller->navigationStack()->depth() == 2; }));
            const Menu& folder = controller->navigationStack()->current();
            EXPECT_EQ(folder.name, QStringLiteral("F"));
            EXPECT_EQ(folder.type, *example.type);
            EXPECT_EQ(folder.profileID, root.profileID);
            ASSERT_EQ(int(folder.items.size()), example.items);
            for (int index = 0; index < example.items; ++index) {
                const MenuItem& item = folder.items.at(std::size_t(index));
                EXPECT_EQ(item.order, index);
                EXPECT_EQ(item.action, Action::runShortcut(names.at(index), false));
                EXPECT_EQ(item.icon, LurelIcon::sfSymbol(QStringLiteral("wand.and.stars")));
            }
            EXPECT_EQ(controller->panel().content(), *example.type == MenuType::list
                                                         ? FloatingLurelPanel::Content::list
                                                         : FloatingLurelPanel::Content::ring);
        }
        controller->hideImmediately();
    }

    // Names that arrive after the panel closed (or for a later showing) are dropped.
    folders[QStringLiteral("F")] = {QStringLiteral("late")};
    controller->showMenu(request(OperationMode::click));
    ring().onActivate(rootItem(3));
    controller->hideImmediately();
    controller->showMenu(request(OperationMode::click));
    waitMs(100);
    EXPECT_TRUE(controller->navigationStack()->isAtRoot());
    controller->hideImmediately();

    // The folder opened twice before its names arrive is pushed once, on the menu it came from.
    controller->showMenu(request(OperationMode::click));
    ring().onActivate(rootItem(3));
    ring().onActivate(rootItem(3));
    ASSERT_TRUE(test::spinUntil([&] { return controller->navigationStack()->depth() == 2; }));
    waitMs(100); // proves that no second push follows
    EXPECT_EQ(controller->navigationStack()->depth(), 2);
    controller->hideImmediately();
}

TEST_F(PanelFixture, SelectionKeysAndToggleMode) {
    // Toggle: each pick runs and the ring stays for the next; modifiers do not change the key.
    controller->showMenu(request(OperationMode::toggle));
    EXPECT_TRUE(keyboard.press(key2, QStringLiteral("2")));
    EXPECT_TRUE(keyboard.press(key1, QStringLiteral("1"), /*Command*/ 1u << 20));
    EXPECT_TRUE(keyboard.press(0, QStringLiteral("a"))); // no item: swallowed, nothing runs
    EXPECT_EQ(activated, (std::vector<QString>{QStringLiteral("r1"), QStringLiteral("r0")}));
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->modeState()->phase, TriggerPhase::openReleased);
    controller->handleRelease(); // a release changes nothing in toggle mode
    EXPECT_TRUE(controller->isVisible());

    // Click mode: a pick runs and closes at once.
    controller->hideImmediately();
    activated.clear();
    controller->showMenu(request(OperationMode::click));
    keyboard.press(key1, QStringLiteral("1"));
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("r0")});
    EXPECT_FALSE(controller->panel().isVisible());
    expectNothingTaken();
}

TEST_F(PanelFixture, FlatRingAndSpecialItems) {
    // A flat ring hands sub-menu items over like any other.
    controller->show({itemAt(0, QStringLiteral("menu"), Action::openMenu(sub.id()))}, QStringLiteral("Global"), 200,
                     RingAppearance());
    ring().onActivate(controller->currentItems().front());
    EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("menu")});
    EXPECT_FALSE(controller->isVisible());

    // "Open ring" closes at once and asks for the default ring afterwards.
    int openRingRequests = 0;
    QObject::connect(controller.get(), &FloatingLurelPanelController::openDefaultRingRequested, [&] {
        EXPECT_FALSE(controller->isVisible());
        ++openRingRequests;
    });
    controller->showMenu(request(OperationMode::click));
    ring().onActivate(itemAt(5, QStringLiteral("ring"), Action::openRing()));
    EXPECT_FALSE(controller->panel().isVisible());
    EXPECT_EQ(openRingRequests, 0);
    EXPECT_TRUE(test::spinUntil([&] { return openRingRequests == 1; }));

    // A long press on the core asks to edit the root menu's profile.
    std::optional<QUuid> edited;
    QObject::connect(controller.get(), &FloatingLurelPanelController::editProfileRequested,
                     [&](std::optional<QUuid> profile) { edited = profile; });
    controller->showMenu(request(OperationMode::click));
    ring().onActivate(rootItem(2));
    ring().onCoreLongPress();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(test::spinUntil([&] { return edited.has_value(); }));
    EXPECT_EQ(edited, root.profileID);
}

TEST_F(PanelFixture, KeyboardIsGivenBackOnFailures) {
    // Refused: logged, and the ring still works by mouse.
    {
        LogCapture log;
        keyboard.refuse = true;
        controller->showMenu(request(OperationMode::click));
        EXPECT_TRUE(controller->isVisible());
        EXPECT_FALSE(controller->isKeyCaptureRunning());
        EXPECT_EQ(log.count(QStringLiteral("[LurelRing] key capture tap install FAILED — number-key selection disabled (mouse/Esc still work)")), 1);
        ring().onActivate(rootItem(0));
        EXPECT_EQ(activated, std::vector<QString>{QStringLiteral("r0")});
        keyboard.refuse = false;
    }
    // An item whose action throws when picked by key.
    QObject::connect(controller.get(), &FloatingLurelPanelController::activated,
                     [](const MenuItem&) { throw std::runtime_error("action failed"); });
    controller->showMenu(request(OperationMode::toggle));
    keyboard.press(key1, QStringLiteral("1"));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(keyboard.isRunning());

    // Opening fails after the keyboard was asked for, before it was taken: the request is withdrawn.
    {
        FloatingLurelPanelServices services = FloatingLurelPanelServices::over(keyboard, screens, mouse, nullptr);
        services.captureFrontmost = []() -> std::optional<CapturedTarget> { throw std::runtime_error("no window"); };
        FloatingLurelPanelController failing(services);
        EXPECT_THROW(failing.showMenu(request(OperationMode::click)), std::runtime_error);
        EXPECT_FALSE(keyboard.prepared);
        EXPECT_FALSE(keyboard.isRunning());
    }

    // Opening fails after the keyboard was taken.
    struct ThrowingMouse final : GlobalMouseMonitor {
        Token add(unsigned, Handler) override { throw std::runtime_error("no monitor"); }
        void remove(Token) override {}
    } throwingMouse;
    FloatingLurelPanelController failing(FloatingLurelPanelServices::over(keyboard, screens, throwingMouse, nullptr));
    EXPECT_THROW(failing.showMenu(request(OperationMode::click)), std::runtime_error);
    EXPECT_FALSE(failing.isVisible());
    EXPECT_FALSE(failing.panel().isVisible());
    EXPECT_FALSE(keyboard.isRunning());
    EXPECT_FALSE(failing.isEscapePollRunning());
}

} // namespace

// A tap on the core at the root asks for the mode switch and leaves the ring open; in a sub-menu it
// goes back one level. reroot swaps the root in place; update replaces a flat ring's items; both do
// nothing on a hidden panel. A click on an empty slot closes the ring and asks for Settings.
TEST_F(PanelFixture, CentreTapRerootUpdateAndTheEmptySlotPathToSettings) {
    int modeSwitches = 0;
    int settingsRequests = 0;
    QObject::connect(controller.get(), &FloatingLurelPanelController::modeSwitchRequested, [&] { ++modeSwitches; });
    QObject::connect(controller.get(), &FloatingLurelPanelController::settingsRequested, [&] { ++settingsRequests; });
    const QPointF core = [&] { return ring().fromRing({0, 0}); }();

    controller->showMenu(request(OperationMode::click, false, false));
    const QPoint at = controller->panel().pos();
    test::clickAt(&ring(), core);
    EXPECT_EQ(modeSwitches, 1);
    EXPECT_TRUE(controller->isVisible());
    ring().onActivate(rootItem(2)); // into the sub-menu
    ASSERT_EQ(controller->navigationStack()->depth(), 2);
    test::clickAt(&ring(), core);
    EXPECT_EQ(controller->navigationStack()->depth(), 1) << "back one level";
    EXPECT_EQ(modeSwitches, 1);

    const auto mode = controller->modeState();
    controller->reroot(std::make_shared<const Menu>(sub), nullptr, QStringLiteral("ignored"), QStringLiteral("Sub core"), QStringLiteral("sub.app"));
    EXPECT_EQ(controller->navigationStack()->current().id(), sub.id());
    EXPECT_EQ(controller->navigationStack()->depth(), 1);
    EXPECT_EQ(controller->currentItems().size(), sub.items.size());
    EXPECT_EQ(ring().content().currentMode, QStringLiteral("Sub core"));
    EXPECT_EQ(ring().content().coreIconBundleID, QStringLiteral("sub.app"));
    EXPECT_EQ(controller->panel().pos(), at) << "in place";
    EXPECT_EQ(controller->modeState(), mode);
    EXPECT_EQ(controller->capturedTarget(), (CapturedTarget{4242, QStringLiteral("editor")}));
    controller->hideImmediately();
    controller->reroot(std::make_shared<const Menu>(root), nullptr, QString(), std::nullopt, std::nullopt);
    controller->update({itemAt(0, QStringLiteral("late"))}, QStringLiteral("late"));
    EXPECT_EQ(controller->navigationStack(), std::nullopt);
    EXPECT_EQ(controller->currentItems().size(), sub.items.size()) << "a hidden panel takes no update";

    controller->show({itemAt(0, QStringLiteral("a"))}, QStringLiteral("Global"), 200, appearance(false));
    controller->update({itemAt(0, QStringLiteral("b")), itemAt(5, QStringLiteral("c"))}, QStringLiteral("Editor"));
    ASSERT_EQ(controller->currentItems().size(), 2u);
    EXPECT_EQ(ring().content().currentMode, QStringLiteral("Editor"));
    EXPECT_EQ(ring().content().items.at(1).title, QStringLiteral("c"));
    const QPointF emptySlot = ring().fromRing(LurelRingGeometry::itemOffset(3, ring().metrics()));
    test::clickAt(&ring(), emptySlot);
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_FALSE(controller->isVisible()) << "closed at once for Settings";
    EXPECT_EQ(modeSwitches, 1);
}
