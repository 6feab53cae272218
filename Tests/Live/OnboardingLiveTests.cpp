#include "LiveSupport.hpp"

#include "Core/KeyBindings/HotkeyPracticeGate.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Panel/MenuNavigator.hpp"
#include "Features/LurelRing/Triggers/TriggerRegistry.hpp"
#include "RingPanelLiveSupport.hpp"
#include "Features/Onboarding/AppRelauncher.hpp"
#include "Features/Onboarding/LiveHotkeyPractice.hpp"
#include "DesignSystem/Components/StyledButton.hpp"
#include "Features/Onboarding/OnboardingWindow.hpp"
#include "Features/Onboarding/PermissionChecklist.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11InputPermissions.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "Utilities/SingleInstanceLock.hpp"
#include "Utilities/UserDefaults.hpp"
#include "Support/FakeBrowserSiteReader.hpp"

#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>
#include <QFile>
#include <QProcess>
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

QString artefactFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artefacts/onboarding");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void screenshot(QWidget& window, const QString& name) {
    ASSERT_TRUE(waitUntilStill([&] { return window.grab().toImage(); })) << "fades and springs settle";
    const QString path = artefactFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
}

struct LiveOnboarding {
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    std::shared_ptr<InputPermissions> permissions = std::make_shared<X11InputPermissions>(connection);
    FakeDesktopMotionSettings motion;
    HotkeyPracticeGate gate;
    int relaunches = 0;

    OnboardingServices services() {
        return OnboardingServices{permissions, [this] { ++relaunches; }, &motion, &gate};
    }
};

QStringList relaunchProbeArguments() {
    return {QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=OnboardingLiveTest.DISABLED_RelaunchProbe")};
}

OnboardingView* shownView(OnboardingPresenter& presenter) {
    OnboardingWindow* window = presenter.window();
    if (!window || !waitUntil([&] { return window->isActiveWindow(); })) {
        return nullptr;
    }
    return window->view();
}

// Shows the onboarding of `presenter` on its practice page; null when that fails.
LiveHotkeyPractice* showPracticePage(OnboardingPresenter& presenter, OnboardingView*& view) {
    view = presenter.showIfNeeded() ? shownView(presenter) : nullptr;
    if (!view) {
        return nullptr;
    }
    view->advance();
    view->advance();
    return view->currentPage() == 2 ? view->pageWidget()->findChild<LiveHotkeyPractice*>() : nullptr;
}

// Moves the display's pointer to `at` as a mouse would, once the server has it.
void movePointer(OtherClient& pointer, QPoint at) {
    xcb_test_fake_input(pointer.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, pointer.root(), std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    pointer.sync();
}

} // namespace

TEST(OnboardingLiveTest, EveryPageIsDrawnIntoAScreenshot) {
    LiveOnboarding live;
    live.motion.setReduceMotion(true);
    auto missing = std::make_shared<FakeInputPermissions>();
    missing->posting = false;
    missing->listening = false;
    OnboardingPresenter presenter(OnboardingServices{missing, [] {}, &live.motion, &live.gate});
    ASSERT_TRUE(presenter.showIfNeeded());
    OnboardingView* view = shownView(presenter);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(presenter.window()->size(), QSize(480, 540));

    const QStringList names{QStringLiteral("0-welcome"), QStringLiteral("1-permission"), QStringLiteral("2-practice"),
                            QStringLiteral("3-ready")};
    for (int page = 0; page < 4; ++page) {
        ASSERT_EQ(view->currentPage(), page);
        screenshot(*view, names[page]);
        // Nothing is pushed out of the window: every button lies fully inside it.
        for (StyledButton* button : view->findChildren<StyledButton*>()) {
            if (button->isVisible()) {
                const QRect inView(button->mapTo(view, QPoint(0, 0)), button->size());
                EXPECT_TRUE(view->rect().contains(inView)) << names[page].toStdString() << " "
                                                           << button->text().toStdString();
            }
        }
        if (page < 3) {
            view->advance();
        }
    }
    // The practice page after a success, and the permission page with everything granted.
    view->back();
    auto* practice = view->pageWidget()->findChild<LiveHotkeyPractice*>();
    ASSERT_NE(practice, nullptr);
    practice->handle(0x120000, 49);
    screenshot(*view, QStringLiteral("2-practice-success"));
    presenter.window()->close();
}

// The window draws its own title area: no window manager bar, moved by dragging its background,
// closed by its own control; all with real pointer input.
TEST(OnboardingLiveTest, TheWindowHasItsOwnTitleAreaMovesByItsBackgroundAndClosesByItsControl) {
    LiveOnboarding live;
    live.motion.setReduceMotion(true);
    OnboardingPresenter presenter(live.services());
    ASSERT_TRUE(presenter.showIfNeeded());
    ASSERT_NE(shownView(presenter), nullptr);
    QPointer<OnboardingWindow> window = presenter.window();
    EXPECT_EQ(window->frameGeometry(), window->geometry()) << "no frame of the window manager's";
    ASSERT_TRUE(waitUntilStill([&] { return window->grab().toImage(); }));
    const QString path = artefactFolder() + QStringLiteral("/own-title-area.png");
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0, window->x() - 20, window->y() - 20, 520, 580).save(path));

    OtherClient pointer;
    const auto moveTo = [&](QPoint at) { movePointer(pointer, at); };
    // The button goes up again whatever fails on the way: one left down would hold the display's
    // pointer for the tests after this one.
    struct ButtonUp {
        OtherClient& client;
        bool down = false;
        ~ButtonUp() {
            if (down) {
                client.fakeKey(XCB_BUTTON_RELEASE, 1);
            }
        }
    } button{pointer};
    // Whether the press reached the window's background, which moves the window: a move that never
    // begins then says on which side it failed.
    struct PressSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            seen = seen || (event->type() == QEvent::MouseButtonPress && qobject_cast<OnboardingView*>(watched) != nullptr);
            return false;
        }
    } press;
    qApp->installEventFilter(&press);
    const QPoint before = window->pos();
    const QPoint grip = window->mapToGlobal(QPoint(200, 20)); // the title area, left of the close control
    moveTo(grip);
    // The window the last test closed at the same place stays on the screen until the server and the
    // window manager have taken it away, and the new one is there only once the manager has mapped it.
    ASSERT_TRUE(waitUntil([&] { return pointer.pointerIsIn(xcb_window_t(window->winId())); }))
        << "the window never came under the pointer";
    takeInInput();
    pointer.fakeKey(XCB_BUTTON_PRESS, 1);
    button.down = true;
    takeInInput();
    EXPECT_TRUE(waitUntil([&] { return press.seen; })) << "the press never reached the window's background";
    // The window moves by the pointer's offset from the press. Each step is looked at once a round trip
    // through the window manager shows it has dealt with the motions; a step not shown then is nudged
    // by a pixel and back.
    for (int step = 1; step <= 6; ++step) {
        const QPoint to = grip + QPoint(10, 8) * step;
        moveTo(to);
        EXPECT_TRUE(waitUntil([&] {
            takeInInput();
            if (pointer.screenPosition(window->winId()) == before + QPoint(10, 8) * step) {
                return true;
            }
            moveTo(to + QPoint(1, 0));
            moveTo(to);
            return false;
        })) << "step " << step << (press.seen ? ": the background took the press, the window did not move" : "");
    }
    pointer.fakeKey(XCB_BUTTON_RELEASE, 1);
    button.down = false;
    qApp->removeEventFilter(&press);
    // The window follows the pointer.
    EXPECT_TRUE(waitUntil([&] { return window->pos() - before == QPoint(60, 48); }))
        << window->pos().x() << "," << window->pos().y();

    QAbstractButton* close = window->closeControl();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("閉じる"));
    moveTo(close->mapToGlobal(close->rect().center()));
    pointer.fakeKey(XCB_BUTTON_PRESS, 1);
    pointer.fakeKey(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); })) << "closed and deleted";
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("hasFinishedOnboarding")).value_or(false))
        << "closing is not finishing";
}

// Clicks on the background whose release comes a moment after the press (as `xdotool mousedown 1
// sleep 0.005 mouseup 1` makes them), the moment varied since the window manager's timing is its own:
// after each, the window hears the pointer's next motion itself, and stays put.
TEST(OnboardingLiveTest, AQuickClickOnTheBackgroundLeavesTheWindowWhereItIs) {
    LiveOnboarding live;
    live.motion.setReduceMotion(true);
    OnboardingPresenter presenter(live.services());
    ASSERT_TRUE(presenter.showIfNeeded());
    ASSERT_NE(shownView(presenter), nullptr);
    QPointer<OnboardingWindow> window = presenter.window();

    OtherClient pointer;
    const auto moveTo = [&](QPoint at) { movePointer(pointer, at); };
    // The motions and releases that reach the window (not a window manager holding the pointer).
    struct Heard : QObject {
        QWindow* window = nullptr;
        int releases = 0;
        QPoint motion{-1, -1};
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == window && event->type() == QEvent::MouseButtonRelease) {
                ++releases;
            } else if (watched == window && event->type() == QEvent::MouseMove) {
                motion = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            }
            return false;
        }
    } heard;
    heard.window = window->windowHandle();
    qApp->installEventFilter(&heard);
    const QPoint before = window->pos();
    const QPoint grip = window->mapToGlobal(QPoint(200, 20)); // the title area, left of the close control
    moveTo(grip);
    ASSERT_TRUE(waitUntil([&] { return pointer.pointerIsIn(xcb_window_t(window->winId())); }))
        << "the window never came under the pointer";
    takeInInput();
    for (const int gapMicroseconds : {0, 1000, 3000, 5000, 8000, 12000}) {
        moveTo(grip);
        const int releases = heard.releases;
        pointer.fakeKey(XCB_BUTTON_PRESS, 1);
        QThread::usleep(gapMicroseconds); // the click's own length, as the hand makes it
        pointer.fakeKey(XCB_BUTTON_RELEASE, 1);
        ASSERT_TRUE(waitUntil([&] {
            takeInInput();
            return heard.releases > releases;
        })) << "the release reaches the window";
        // A motion well inside the window, the next in the display's order after the click.
        const QPoint to = grip + QPoint(60, 120 + gapMicroseconds / 1000);
        moveTo(to);
        const bool motionHeard = waitUntil([&] {
            takeInInput();
            return heard.motion == to;
        }, 15000);
        if (!motionHeard) {
            // A move of the window manager's holds the pointer until the next click.
            pointer.fakeKey(XCB_BUTTON_PRESS, 1);
            pointer.fakeKey(XCB_BUTTON_RELEASE, 1);
        }
        EXPECT_TRUE(motionHeard) << "after a click of " << gapMicroseconds
                                 << " us the pointer is the window's own, not held for a move";
        EXPECT_EQ(pointer.screenPosition(window->winId()), std::optional(before)) << "the window stays where it was";
        if (!motionHeard) {
            break;
        }
    }
    qApp->removeEventFilter(&heard);
    EXPECT_EQ(window->pos(), before);
    presenter.window()->close();
}

TEST(OnboardingLiveTest, AGrantedPermissionPageIsDrawnIntoAScreenshot) {
    LiveOnboarding live;
    live.motion.setReduceMotion(true);
    auto granted = std::make_shared<FakeInputPermissions>();
    PermissionsPane pane(PermissionSpec::all(granted), [] {});
    pane.resize(600, 420);
    pane.show();
    ASSERT_TRUE(waitUntil([&] { return pane.checklist()->granted().size() == 2; }));
    screenshot(pane, QStringLiteral("settings-permissions-granted"));
    granted->posting = false;
    ASSERT_TRUE(waitUntil([&] { return pane.checklist()->footer() != nullptr; }));
    screenshot(pane, QStringLiteral("settings-permissions-missing"));
}

TEST(OnboardingLiveTest, OnAWaylandSessionBothPermissionsAreMissing) {
    auto connection = std::make_shared<X11Connection>();
    X11InputPermissions permissions(connection);
    ASSERT_TRUE(permissions.canPostEvents());
    const QByteArray before = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    const bool posting = permissions.canPostEvents();
    const bool listening = permissions.canListen();
    before.isNull() ? qunsetenv("XDG_SESSION_TYPE") : qputenv("XDG_SESSION_TYPE", before);
    EXPECT_FALSE(posting);
    EXPECT_FALSE(listening);
    EXPECT_TRUE(permissions.canListen());
}

TEST(OnboardingLiveTest, AFirstLaunchShowsTheOnboardingAndFinishingItKeepsItAwayNextTime) {
    LiveOnboarding live;
    live.motion.setReduceMotion(true);
    {
        OnboardingPresenter first(live.services());
        ASSERT_TRUE(first.showIfNeeded()) << "fresh folders: never finished";
        EXPECT_FALSE(first.showIfNeeded()) << "one window at a time";
        OnboardingView* view = shownView(first);
        ASSERT_NE(view, nullptr);
        while (view->currentPage() < 3) {
            view->advance();
        }
        QPointer<OnboardingWindow> window = first.window();
        view->rightButton()->click();
        ASSERT_TRUE(waitUntil([&] { return window.isNull(); })) << "closed and deleted";
        EXPECT_EQ(first.window(), nullptr);
    }
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("hasFinishedOnboarding")), true);
    OnboardingPresenter second(live.services());
    EXPECT_FALSE(second.showIfNeeded());
    EXPECT_EQ(second.window(), nullptr);
}

TEST(OnboardingLiveTest, ThePracticeComboTypedWithXTestTurnsTheCardGreenAndAdvances) {
    LiveOnboarding live;
    OnboardingPresenter presenter(live.services());
    OnboardingView* view = nullptr;
    LiveHotkeyPractice* practice = showPracticePage(presenter, view);
    ASSERT_NE(practice, nullptr);
    ASSERT_TRUE(waitUntil([&] { return practice->isMonitoring(); }));

    XTestKeyEventPoster poster(live.connection);
    ASSERT_TRUE(poster.post(49, 0x120000)); // Command (the Ctrl key) + Shift + Space
    ASSERT_TRUE(waitUntil([&] { return practice->succeeded(); }));
    EXPECT_EQ(view->currentPage(), 2) << "the page stays for 0.9 s";
    ASSERT_TRUE(waitUntil([&] { return view->currentPage() == 3; }));
    pump(1200); // proves that no second success moves the page on
    EXPECT_EQ(view->currentPage(), 3) << "exactly one success";
    presenter.window()->close();
}

// The practice combination is also the ring's default hotkey. While the program grabs it, the key
// never reaches a window: the trigger path shows it to the practice through the gate, which counts
// it, and opens the ring as it would, so that the card's "開いた！" is true.
TEST(OnboardingLiveTest, TheGrabbedRingHotkeyTurnsTheCardGreenAndOpensTheRing) {
    LiveOnboarding live;
    RingPanelPlatform platform;
    FloatingLurelPanelController panel(platform.services());
    TriggerSources sources{&platform.triggers, &platform.mouse, nullptr, {}};
    sources.practiceGate = &live.gate;
    test::NoFrontmostMenus noMenus;
    TriggerRegistry registry(panel, sources, noMenus.resolver());
    Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Main"));
    menu.items = {MenuItem(QUuid::createUuid(), QStringLiteral("コピー"), LurelIcon::sfSymbol(QStringLiteral("doc.on.doc")),
                           Action::keystroke(KeyCombo(8, 0x100000)), 0)};
    menu.triggers = {Trigger(QUuid::createUuid(), TriggerKind::hotkey(KeyCombo(49, 0x120000)), OperationMode::click)};
    auto controller = MenusController::preview({}, {menu});
    registry.menuNavigator = std::make_shared<MenuNavigator>(*controller);
    registry.rebind({menu});
    ASSERT_TRUE(registry.isHotkeyTapRunning());

    OnboardingPresenter presenter(live.services());
    OnboardingView* view = nullptr;
    LiveHotkeyPractice* practice = showPracticePage(presenter, view);
    ASSERT_NE(practice, nullptr);
    ASSERT_TRUE(waitUntil([&] { return live.gate.isOpen(); }));

    XTestKeyEventPoster poster(live.connection);
    ASSERT_TRUE(poster.post(49, 0x120000));
    ASSERT_TRUE(waitUntil([&] { return practice->succeeded(); }));
    EXPECT_EQ(practice->cardText(), QStringLiteral("開いた！"));
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.panel().windowHandle() &&
                                       panel.panel().windowHandle()->isExposed(); }))
        << "the ring's panel maps";
    const QRect frame = panel.panel().geometry();
    EXPECT_TRUE(frame.contains(QCursor::pos())) << "at the pointer";
    panel.hideImmediately();
    ASSERT_TRUE(waitUntil([&] { return view->currentPage() == 3; }));
    EXPECT_FALSE(live.gate.isOpen()) << "the practice page has gone";

    ASSERT_TRUE(poster.post(49, 0x120000));
    EXPECT_TRUE(waitUntil([&] { return panel.isVisible(); })) << "past the practice the hotkey opens the ring";
    panel.hideImmediately();
    presenter.window()->close();
}

// Stands in for the program in the relaunch test: run by that test as a child process, never by
// itself. Generation 1 takes the lock and relaunches; generation 2 waits for it, takes the lock,
// records itself and holds the lock until the test has looked (it writes probe.checked).
TEST(OnboardingLiveTest, DISABLED_RelaunchProbe) {
    const QString folder = qEnvironmentVariable("TESSARUNE_RELAUNCH_PROBE");
    ASSERT_FALSE(folder.isEmpty());
    const QStringList arguments = QCoreApplication::arguments();
    const bool relaunched = AppRelauncher::markerPid(arguments).has_value();
    ASSERT_TRUE(AppRelauncher::waitForPreviousCopy(arguments));
    SingleInstanceLock lock(folder + QStringLiteral("/probe.lock"));
    const auto outcome = lock.acquire();
    QFile log(folder + QStringLiteral("/probe.log"));
    ASSERT_TRUE(log.open(QIODevice::Append));
    QTextStream(&log) << QCoreApplication::applicationPid() << ' '
                      << (outcome == SingleInstanceLock::Outcome::acquired ? "acquired" : "refused") << '\n';
    log.close();
    if (outcome != SingleInstanceLock::Outcome::acquired) {
        return;
    }
    if (relaunched) {
        waitUntil([&] { return QFile::exists(folder + QStringLiteral("/probe.checked")); }, 10000);
        return;
    }
    QEventLoop loop;
    // Google Test takes its own flags out of the arguments: name them again.
    AppRelauncher relauncher(std::make_shared<QtProcessRunner>(), QCoreApplication::applicationFilePath(),
                             relaunchProbeArguments(), QCoreApplication::applicationPid(), [&] { loop.quit(); },
                             [](const QString&) {});
    QTimer::singleShot(0, &loop, [&] { relauncher.relaunch(); });
    loop.exec();
}

TEST(OnboardingLiveTest, RelaunchLeavesExactlyOneRunningCopy) {
    const QString folder = test::TemporaryXdgFolders::root();
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSARUNE_RELAUNCH_PROBE"), folder);
    first.setProcessEnvironment(environment);
    // Files, not pipes: the new copy inherits them and outlives this QProcess.
    first.setStandardOutputFile(folder + QStringLiteral("/probe.out"));
    first.setStandardErrorFile(folder + QStringLiteral("/probe.out"), QIODevice::Append);
    first.start(QCoreApplication::applicationFilePath(), relaunchProbeArguments());
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);

    auto lines = [&] {
        QFile log(folder + QStringLiteral("/probe.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                             : QStringList();
    };
    ASSERT_TRUE(waitUntil([&] { return lines().size() == 2; })) << lines().join(QLatin1Char('|')).toStdString();
    const QStringList log = lines();
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" acquired"))) << log[0].toStdString();
    const qint64 second = log[1].section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_EQ(log[1].section(QLatin1Char(' '), 1), QStringLiteral("acquired")) << "the new copy took the lock";
    EXPECT_TRUE(AppRelauncher::processRunning(second)) << "the new copy runs";
    // The one copy left holds the lock: a third one is refused.
    SingleInstanceLock third(folder + QStringLiteral("/probe.lock"));
    EXPECT_EQ(third.acquire(), SingleInstanceLock::Outcome::heldByAnotherProcess);
    EXPECT_EQ(third.holderPid(), second);
    QFile checked(folder + QStringLiteral("/probe.checked"));
    ASSERT_TRUE(checked.open(QIODevice::WriteOnly));
    checked.close();
    ASSERT_TRUE(waitUntil([&] { return !AppRelauncher::processRunning(second); }));
}
