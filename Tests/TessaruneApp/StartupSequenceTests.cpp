/*
 * Runs the start-up sequence on recording fakes and checks what it does, in which order and where
 * it stops. The settings go to the runtime, the menus are seeded and the triggers are bound first;
 * the desktop's tools, the browser question and the permission request follow as side work on a
 * later turn of the event loop. Stores and a browser that answer only when released show what
 * binding does not wait for. Launch owns what the sequence refers to, so it must outlive the tasks
 * it starts.
 */
#include "Core/Services/Implementations/AccessibilityService.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/ScriptableBoardStore.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "TessaruneApp/RuntimeWiring.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/StartupSequence.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QFile>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <array>

using namespace tessarune;

namespace {

// Names the default browser only once the test lets it, as a desktop that is slow to tell.
class HeldDefaultBrowser final : public DefaultBrowser {
public:
    // Raised before the wait, so a test can tell that the question was asked while it is still
    // open.
    int askedCount = 0;

    HeldDefaultBrowser() { m_gate.start(); }

    QCoro::Task<std::optional<QString>> defaultBrowserID() override {
        ++askedCount;
        QFuture<void> released = m_gate.future();
        co_await released;
        std::optional<QString> answer = m_answer;
        co_return answer;
    }
    void answer(QString id) {
        // Stored before the gate is finished, because finishing lets the waiting coroutine go on
        // and read it. The gate stays open afterwards, so this may be called only once and later
        // questions get the same answer without waiting.
        m_answer = std::move(id);
        m_gate.finish();
    }

private:
    QPromise<void> m_gate;
    std::optional<QString> m_answer;
};

// One launch on fakes; each part can be changed before run().
struct Launch {
    explicit Launch(const QString& name)
        : settings(std::make_shared<GlobalSettingsStore>(UserDefaults(QStringLiteral("settings-") + name),
                                                         folder() + name + QStringLiteral("-excluded.json"),
                                                         folder() + name + QStringLiteral("-hotkey.json"))) {
        // The launch's name goes into the defaults and the file names, so that seed markers and
        // settings of one launch do not leak into another run by the same test program.
        menus.setSeedDefaults(UserDefaults(QStringLiteral("seeds-") + name));
        library.setup(std::make_shared<GlobalLibraryStore>(folder() + name + QStringLiteral("-library.json")));
    }
    static QString folder() { return test::TemporaryXdgFolders::root() + QLatin1Char('/'); }

    FakeDesktopAppIndex apps;
    FakeDefaultBrowser browser;
    // A pointer, so that a test can put a browser of its own in place before start() without
    // changing anything else.
    DefaultBrowser* defaultBrowser = &browser;
    std::shared_ptr<test::ScriptableMenuStore> menuStore = std::make_shared<test::ScriptableMenuStore>();
    std::shared_ptr<test::ScriptableBoardStore> boardStore = std::make_shared<test::ScriptableBoardStore>();
    // When false, start() neither sets up the boards controller nor hands a board store to the
    // sequence.
    bool boardsOpen = true;
    // When set, start() leaves the menus controller without a store and passes this text on as the
    // reason.
    std::optional<QString> menusFailure;
    MenusController menus;
    BoardsController boards;
    GlobalLibraryController library;
    std::shared_ptr<GlobalSettingsStore> settings;
    test::RecordingRingRuntime runtime;
    test::RecordingOnboarding onboarding;
    test::RecordingNotifications notifications;
    test::RecordingAlerts alerts;
    test::RecordingAccessibility accessibility;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    AppRuntimeBridge bridge;
    AppWindowBridge windows;
    // This and the wiring below are built from references to the members above. They are declared
    // after them so that they are created later and destroyed earlier.
    ActionFailures failures{{alerts, notifications, accessibility, clock}};
    // The shell's part; a test may drop it mid-launch, as a shell going away would.
    std::unique_ptr<RuntimeWiring> wiring = std::make_unique<RuntimeWiring>(RuntimeWiring::Environment{
        runtime, menus, boards, bridge, windows, failures,
        [](Action, std::optional<CapturedTarget>) -> QCoro::Task<> { co_return; }, {}, {}});
    QStringList menusSetAside;
    int policyStarts = 0;
    int activations = 0;
    std::vector<SelfTestChoice> selfTests;
    // What the runtime had last been told each time the desktop's tools were let go.
    QStringList toolsStartedAfter;
    int sideWorkEnds = 0;
    bool ending = false; // the program's quit has begun

    // Waits for the sequence and then drains the loop once, so that side work left for a later
    // turn has had its chance to run. Tests that need to step in halfway call start() instead.
    std::optional<int> run(QStringList arguments = {QStringLiteral("tessarune")}) {
        const std::optional<int> status = test::awaitTask(start(std::move(arguments)));
        test::drainEvents();
        return status;
    }

    // Not a coroutine itself: the stores are set up at once, and the task returned is the
    // sequence's own. What a test wants changed in the stores, the browser or the arguments must
    // therefore be in place before this call.
    QCoro::Task<std::optional<int>> start(QStringList arguments = {QStringLiteral("tessarune")}) {
        if (boardsOpen) {
            boards.setup(boardStore);
        }
        if (!menusFailure) {
            menus.setup(menuStore);
        }
        StartupSequence::Environment environment{
            std::move(arguments), menus, boards, library, *settings,
            boardsOpen ? std::shared_ptr<BoardStoring>(boardStore) : nullptr, menusFailure, apps, *defaultBrowser, runtime, *wiring,
            onboarding, notifications, alerts, [this] { ++policyStarts; }, [this] { ++activations; },
            [this](SelfTestChoice choice) -> QCoro::Task<int> {
                // The 7 stands for the self-test's own result. Getting it back from run() shows
                // that the status is passed on unchanged.
                selfTests.push_back(choice);
                co_return 7;
            },
            menusSetAside, [this] { toolsStartedAfter << (runtime.calls.isEmpty() ? QString() : runtime.calls.last()); },
            [this] { ++sideWorkEnds; }, [this] { return ending; }};
        return StartupSequence::run(std::move(environment));
    }

    // Keeps the controller's order, so comparing the list also checks where a starter was placed.
    QStringList profileNames() const {
        QStringList names;
        for (const Profile& p : menus.profiles()) {
            names << p.name;
        }
        return names;
    }
};

} // namespace

TEST(StartupSequence, ScenariosOnRecordingFakes) {
    // One row of the table: prepare changes the launch before it runs and may be empty, and the
    // other fields are the expected outcome. An empty status means that the launch goes on instead
    // of ending the program.
    struct Case {
        const char* name;
        std::function<void(Launch&)> prepare;
        QStringList arguments;
        std::optional<int> status;
        QStringList profiles;
        int rebinds;
        int alerts;
        int onboardingShown;
    };
    const QStringList plain{QStringLiteral("tessarune")};
    const QString global = QStringLiteral("グローバル"); // the default profile, in the controller's order
    const std::vector<Case> cases{
        {"first run", {}, plain, std::nullopt, {global}, 1, 0, 1},
        {"a self-test switch ends the launch",
         {}, {QStringLiteral("tessarune"), QStringLiteral("--sparse"), QStringLiteral("--self-test-ring")}, 7, {}, 0, 0, 0},
        {"boards cannot be opened: the menus are still seeded and bound",
         [](Launch& l) { l.boardsOpen = false; }, plain, std::nullopt, {global}, 1, 0, 1},
        {"menus cannot be opened: the user is told, nothing is seeded",
         [](Launch& l) { l.menusFailure = QStringLiteral("disk I/O error"); },
         plain, std::nullopt, {}, 1, 1, 1},
        {"a store set aside as damaged: seeded again, old boards not converted twice",
         [](Launch& l) {
             // A board exists and the bootstrap marker is already set, while the menu store is
             // empty. The default profile must be seeded again, and no profile may come from
             // "Old".
             l.boardStore->stored = {Board(QUuid::createUuid(), QStringLiteral("Old"), std::nullopt, std::nullopt, {}, std::nullopt)};
             UserDefaults seeds = l.menus.seedDefaults();
             seeds.setBool(MenusController::SeedKey::bootstrap(), true);
             // The changed defaults are handed back to the controller, which is to seed by them.
             l.menus.setSeedDefaults(seeds);
         },
         plain, std::nullopt, {global}, 1, 0, 1},
        {"both media players get their starters, Spotify first",
         [](Launch& l) { l.apps.scriptedEntries = {test::desktopEntry("org.gnome.Music", "Music"), test::desktopEntry("spotify", "Spotify")}; },
         plain, std::nullopt, {QStringLiteral("Spotify"), global, QStringLiteral("ミュージック")}, 1, 0, 1},
        {"menus made anew over damaged files: the user is told once",
         [](Launch& l) { l.menusSetAside = {QStringLiteral("/data/menus.store.corrupt-backup")}; },
         plain, std::nullopt, {global}, 1, 1, 1},
        {"a finished onboarding is not shown again",
         [](Launch& l) { l.onboarding.completed = true; }, plain, std::nullopt, {global}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cut to 12 characters, two names could come out alike, so the row's index is added: the
        // first row becomes "first-run0". The index is the distance from the first element, which
        // works because c refers into the vector.
        Launch launch(QString::fromLatin1(c.name).left(12).replace(QLatin1Char(' '), QLatin1Char('-')) +
                      QString::number(&c - cases.data()));
        if (c.prepare) {
            c.prepare(launch);
        }
        EXPECT_EQ(launch.run(c.arguments), c.status);
        EXPECT_EQ(launch.profileNames(), c.profiles);
        EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), c.rebinds);
        EXPECT_EQ(int(launch.alerts.shown.size()), c.alerts);
        EXPECT_EQ(launch.onboarding.shown, c.onboardingShown);
        EXPECT_EQ(launch.activations, c.onboardingShown) << "brought to the front with the onboarding";
        // Only the self-test row expects a status. Its launch must end before the policy starts,
        // before the runtime hears anything and before permission is asked for.
        if (c.status) {
            EXPECT_EQ(launch.selfTests, (std::vector<SelfTestChoice>{{SelfTestChoice::Kind::ring, SelfTestChoice::RingItems::sparse}}));
            EXPECT_EQ(launch.policyStarts, 0);
            EXPECT_TRUE(launch.runtime.calls.isEmpty());
            EXPECT_EQ(launch.notifications.permissionRequests, 0);
            EXPECT_TRUE(launch.toolsStartedAfter.isEmpty()) << "a self-test asks no tool";
        } else {
            EXPECT_EQ(launch.policyStarts, 1);
            EXPECT_EQ(launch.notifications.permissionRequests, 1);
            // With menus that cannot be opened the runtime gets no navigator, yet it is still
            // rebound once, as that row expects.
            EXPECT_EQ(launch.runtime.count(QStringLiteral("navigator")), launch.menusFailure ? 0 : 1);
            ASSERT_TRUE(launch.runtime.isHeard(&RingRuntime::activated)) << "the panel's notifications are heard";
            ASSERT_EQ(launch.toolsStartedAfter.size(), 1);
            EXPECT_TRUE(launch.toolsStartedAfter.front().startsWith(QStringLiteral("rebind")))
                << "the desktop's tools are asked only once the triggers are bound";
        }
    }
}

TEST(StartupSequence, HandsTheSettingsToTheRuntimeBeforeBindingInOrder) {
    Launch launch(QStringLiteral("order"));
    // Stored before the launch starts, so the sequence has to read these values from the store and
    // cannot pass with the defaults.
    test::awaitTask(launch.settings->update([](GlobalSettings& s) {
        s.longPressDurationMS = 900;
        s.excludedBundleIDs = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    }));
    LogCapture log;
    launch.run();
    EXPECT_EQ(log.count(QStringLiteral("Menu migration skipped (idempotent) — profiles=1 menus=2"), QStringLiteral("app")), 1)
        << "no boards: nothing converted; the counts include the seeded profile";
    EXPECT_EQ(log.count(QStringLiteral("Default global profile seeded (empty store)"), QStringLiteral("app")), 1);
    EXPECT_EQ(log.count(QStringLiteral("TriggerRegistry active — menus=2 (legacy global trigger disabled)"), QStringLiteral("app")), 1);
    // The whole list is compared, so an extra or repeated call fails as well as a wrong order.
    // Durations, appearance and exclusions come before "rebind 2", so a trigger used right after
    // binding already follows the stored settings. The three stored ids a, b, a arrive as a set of
    // two.
    EXPECT_EQ(launch.runtime.calls,
              (QStringList{QStringLiteral("navigator"), QStringLiteral("coordinatorLongPress 900"), QStringLiteral("coordinatorAppearance"),
                           QStringLiteral("longPress 900"), QStringLiteral("appearance"), QStringLiteral("excluded 2"),
                           QStringLiteral("rebind 2"),
                           // the older board path, once the triggers are bound: its feed as the boards load, then the board
                           QStringLiteral("coordinatorItems 0"), QStringLiteral("coordinatorItems 0")}));
    EXPECT_TRUE(launch.runtime.isHeard(&RingRuntime::hotkeyTapDenied) &&
                launch.runtime.isHeard(&RingRuntime::triggerHeldElsewhere) &&
                launch.runtime.isHeard(&RingRuntime::settingsRequested));
}

// The triggers are bound while the desktop has not yet named its browser; once it has, the browser's
// starter joins the menus as they then stand (an edit made meanwhile stays), once, and reaches them,
// and the side work is over.
TEST(StartupSequence, BindsTheTriggersBeforeTheDefaultBrowserAnswers) {
    Launch launch(QStringLiteral("late-browser"));
    HeldDefaultBrowser browser;
    launch.defaultBrowser = &browser;
    // The same id is an installed application, a browser known to the runtime and, later, the
    // answer to the question. The entry's display name is what the starter's profile is called
    // further down.
    launch.apps.scriptedEntries = {test::desktopEntry("google-chrome", "Google Chrome")};
    launch.runtime.knownBrowsers = {QStringLiteral("google-chrome")};
    LogCapture log;
    auto starting = launch.start();
    // Waits for the log line rather than for the launch, to catch the moment of binding while the
    // browser is still silent.
    ASSERT_TRUE(test::spinUntil([&] { return log.countContaining(QStringLiteral("TriggerRegistry active")) == 1; }))
        << "bound before the browser answers";
    EXPECT_EQ(test::awaitTask(std::move(starting)), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return browser.askedCount == 1; })) << "asked on the loop's next turn";
    test::drainEvents();
    EXPECT_EQ(launch.sideWorkEnds, 0) << "the side work ends with the browser's answer";
    EXPECT_EQ(launch.runtime.calls.filter(QStringLiteral("rebind")), QStringList{QStringLiteral("rebind 2")});
    EXPECT_EQ(launch.profileNames(), QStringList{QStringLiteral("グローバル")});

    // The global profile is renamed while the question is open. If the late starter were added to
    // a copy of the menus taken earlier, the new name would be lost.
    const QUuid global = launch.menus.profile(std::nullopt)->id();
    test::awaitTask(launch.menus.changeProfile(global, [](Profile& p) {
        p.name = QStringLiteral("Everywhere");
        return true;
    }));
    // Counted after the rename, because the edit may cause a rebind of its own; the wait below
    // needs one more than that.
    const int rebinds = launch.runtime.count(QStringLiteral("rebind"));
    // The menus cannot be read back now: the bound ones stay bound all the same.
    launch.menuStore->failMenuReads = true;
    browser.answer(QStringLiteral("google-chrome"));
    ASSERT_TRUE(test::spinUntil([&] { return launch.runtime.count(QStringLiteral("rebind")) > rebinds; }));
    // The two menus bound before plus the one that comes with the starter. Reading from the store
    // fails at this point, so they can only come from what the controller holds.
    EXPECT_EQ(launch.runtime.calls.last(), QStringLiteral("rebind 3")) << "published with the starter's menu";
    const QStringList expected{QStringLiteral("Everywhere"), QStringLiteral("Google Chrome")};
    EXPECT_EQ(launch.profileNames(), expected);
    QStringList stored;
    // Read from the inner store, past the failure scripted above, to see what was really written.
    for (const Profile& p : test::awaitTask(launch.menuStore->inner->allProfiles())) {
        stored << p.name;
    }
    EXPECT_EQ(stored, expected) << "the edit made meanwhile stays; one starter";
    EXPECT_EQ(log.count(QStringLiteral("Default-browser starter seeded for google-chrome"), QStringLiteral("app")), 1);
    EXPECT_TRUE(launch.menus.hasSeeded(MenusController::SeedKey::browser(QStringLiteral("google-chrome"))));
    EXPECT_TRUE(test::spinUntil([&] { return launch.sideWorkEnds == 1; })) << "told once the side work ended";
}

// Binding the triggers waits on no write of the seed markers: they reach the disk right after, for
// the steps that stored what they stand for.
TEST(StartupSequence, TheSeedMarkersReachTheDiskOnceTheTriggersAreBound) {
    Launch launch(QStringLiteral("marks"));
    // Reads the file itself and not the defaults object, which may know a marker before it is on
    // disk. A file that does not exist yet gives an empty result, which contains no marker.
    const auto stored = [&launch] {
        QFile file(launch.menus.seedDefaults().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray bootstrap = MenusController::SeedKey::bootstrap().toUtf8();
    const QByteArray trigger = MenusController::SeedKey::globalTrigger().toUtf8();
    std::optional<QByteArray> whenBound;
    launch.runtime.onRebind = [&] {
        // Keeps the state at the first binding only, so that a later rebind cannot overwrite it
        // with a file that has the markers by then.
        if (!whenBound) {
            whenBound = stored();
        }
    };
    launch.run();
    ASSERT_TRUE(whenBound.has_value());
    EXPECT_FALSE(whenBound->contains(bootstrap) || whenBound->contains(trigger)) << whenBound->toStdString();
    // The controller knows the marker as well as the file, so memory and disk agree once the
    // launch is over.
    EXPECT_TRUE(launch.menus.hasSeeded(MenusController::SeedKey::bootstrap()));
    EXPECT_TRUE(stored().contains(bootstrap) && stored().contains(trigger)) << stored().toStdString();
}

TEST(StartupSequence, TheAlertAboutDamagedMenusNamesWhereTheyWent) {
    Launch launch(QStringLiteral("set-aside"));
    // Two paths but a single alert, which has to name both.
    launch.menusSetAside = {QStringLiteral("/data/menus.store.corrupt-backup"), QStringLiteral("/data/menus.store-wal.corrupt-backup")};
    launch.run();
    ASSERT_EQ(launch.alerts.shown.size(), 1u);
    EXPECT_TRUE(launch.alerts.shown[0].informative.contains(QStringLiteral("/data/menus.store.corrupt-backup")));
    EXPECT_TRUE(launch.alerts.shown[0].informative.contains(QStringLiteral("/data/menus.store-wal.corrupt-backup")));
    EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 1) << "the launch goes on meanwhile";
}

// A step that throws ends the launch with the failed status and a line that says why, instead of a
// copy that runs without triggers.
TEST(StartupSequence, AStepThatThrowsEndsTheLaunchWithItsReason) {
    LogCapture log;
    Launch launch(QStringLiteral("throws"));
    // Thrown inside rebind(), in the middle of binding, so the exception must travel through the
    // wiring up to the sequence, which turns it into a status and a log line.
    launch.runtime.onRebind = [] { throw std::runtime_error("the grab table is gone"); };
    EXPECT_EQ(launch.run(), StartupSequence::failedStatus);
    EXPECT_EQ(log.countContaining(QStringLiteral("Tessarune cannot start: the grab table is gone")), 1);
    EXPECT_EQ(launch.notifications.permissionRequests, 0) << "nothing after the failed step ran";
}

// The shell can go while a step is awaited (the program quits during start-up): the steps after it
// touch nothing of it.
TEST(StartupSequence, StopsWhereItIsWhenTheShellGoesDuringAStep) {
    Launch launch(QStringLiteral("gone"));
    auto starting = launch.start();
    // If the sequence had run through without suspending, dropping the wiring would come too late
    // and the test would prove nothing.
    ASSERT_FALSE(starting.isReady()) << "the first step really waits";
    // The sequence was handed a reference to this object, so after each wait it must find out that
    // the wiring is gone before it uses it.
    launch.wiring.reset();
    // Ending this way is not a failure, so there is no status, unlike the launch whose step
    // throws.
    EXPECT_EQ(test::awaitTask(std::move(starting)), std::nullopt);
    test::drainEvents();
    EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 0);
    EXPECT_EQ(launch.notifications.permissionRequests, 0);
}

// The program's quit begins while the steps run (the shell stays while the edits settle): what has
// not run yet never does. Neither the triggers' grabs nor the desktop's tools are taken after the
// quit has given them back.
TEST(StartupSequence, StopsWhereItIsWhenTheProgramEnds) {
    {
        SCOPED_TRACE("during the first step");
        Launch launch(QStringLiteral("ends-early"));
        auto starting = launch.start();
        ASSERT_FALSE(starting.isReady());
        // The sequence asks for this flag through a callback, so a change made while it waits is
        // seen when it goes on.
        launch.ending = true;
        EXPECT_EQ(test::awaitTask(std::move(starting)), std::nullopt);
        test::drainEvents();
        EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 0);
        EXPECT_EQ(launch.onboarding.shown, 0);
    }
    {
        SCOPED_TRACE("after the triggers were bound, before the side work's turn");
        Launch launch(QStringLiteral("ends-at-binding"));
        // Raised from inside the binding, which still completes and is counted once. What must not
        // follow is the side work, which would start on a later turn.
        launch.runtime.onRebind = [&] { launch.ending = true; };
        EXPECT_EQ(launch.run(), std::nullopt);
        EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 1);
        EXPECT_TRUE(launch.toolsStartedAfter.isEmpty()) << "the desktop's tools were let go";
        EXPECT_EQ(launch.browser.askedCount, 0);
        EXPECT_EQ(launch.notifications.permissionRequests, 0);
    }
}

TEST(StartupSequence, SeedsTheMenusTheApplicationRootOpened) {
    test::FakePlatform fakes;
    ApplicationRoot root(fakes.services());
    test::RecordingRingRuntime runtime;
    test::RecordingOnboarding onboarding;
    test::RecordingNotifications notifications;
    test::RecordingAlerts alerts;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    AppRuntimeBridge bridge;
    AppWindowBridge windows;
    // Unlike in Launch, accessibility comes from the root here, while alerts, notifications and
    // the clock are still the test's.
    ActionFailures failures{{alerts, notifications, root.accessibility(), clock}};
    RuntimeWiring wiring{{runtime, root.menus(), root.boards(), bridge, windows, failures,
                          [](Action, std::optional<CapturedTarget>) -> QCoro::Task<> { co_return; }, {}, {}}};
    // The sequence gets the root's own controllers, stores and platform services. The callbacks
    // for the policy, the activation and the self-test are left empty, and the arguments hold no
    // self-test switch, so the launch must get through without them.
    StartupSequence::Environment environment{
        {QStringLiteral("tessarune")}, root.menus(), root.boards(), root.library(), root.settings(),
        std::shared_ptr<BoardStoring>(root.boardStore()), root.menusFailure(), *fakes.applications,
        *root.platform().defaultBrowser, runtime, wiring, onboarding, notifications, alerts, {}, {}, {}};
    ASSERT_FALSE(root.menusFailure());
    EXPECT_EQ(test::awaitTask(StartupSequence::run(std::move(environment))), std::nullopt);
    test::drainEvents();
    EXPECT_FALSE(root.menus().profiles().empty()); // the default profile, in the root's own store
    EXPECT_EQ(runtime.count(QStringLiteral("rebind")), 1);
}

// What binding the triggers queues (the ring's warm-up frame) has its turn before the side work
// starts: no desktop tool, browser question or permission request competes with it.
TEST(StartupSequence, TheSideWorkWaitsForWhatBindingTheTriggersQueued) {
    Launch launch(QStringLiteral("warm-up-first"));
    std::optional<std::array<int, 3>> atWarmUp; // tools let go, browser questions, permission requests
    // A snapshot of the three kinds of side work as counts, taken once from the queued step and
    // once at the end.
    const auto sideWork = [&] {
        return std::array<int, 3>{int(launch.toolsStartedAfter.size()), launch.browser.askedCount,
                                  launch.notifications.permissionRequests};
    };
    launch.runtime.onRebind = [&] {
        // Queued from within the binding, as a warm-up frame would be, so it runs on a later turn
        // of the loop. Side work started directly after the binding would already show up in its
        // snapshot.
        QTimer::singleShot(0, &launch.runtime, [&] { atWarmUp = sideWork(); });
    };
    EXPECT_EQ(launch.run(), std::nullopt);
    // The optional also makes this fail when the queued step never ran, since an empty one is not
    // equal to three zeros.
    EXPECT_EQ(atWarmUp, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(sideWork(), (std::array<int, 3>{1, 1, 1})) << "all started after the warm-up";
    EXPECT_TRUE(test::spinUntil([&] { return launch.sideWorkEnds == 1; })) << "and told once it all ended";
}

namespace {

// A library whose read ends only when the test lets it, as a large file does.
class HeldLibraryStore final : public GlobalLibraryStoring {
public:
    // Read only once the gate is open, so load() returns what is stored at that time. Saving is
    // not held back and replaces it at once.
    GlobalLibrary stored;

    // The promise has to be started before its future can be waited for.
    HeldLibraryStore() { m_gate.start(); }
    QCoro::Task<GlobalLibrary> load() override {
        QFuture<void> released = m_gate.future();
        co_await released;
        GlobalLibrary copy = stored;
        co_return copy;
    }
    QCoro::Task<> save(GlobalLibrary library) override {
        stored = std::move(library);
        co_return;
    }
    void release() { m_gate.finish(); }

private:
    QPromise<void> m_gate;
};

} // namespace

// The ring never reads the library: a library that is slow to read holds no trigger back, and
// arrives whole once it is read.
TEST(StartupSequence, BindsTheTriggersWhileTheLibraryIsStillBeingRead) {
    Launch launch(QStringLiteral("slow-library"));
    auto store = std::make_shared<HeldLibraryStore>();
    store->stored.savedActions.emplace_back(QUuid::createUuid(), QStringLiteral("挨拶"), Action::text(QStringLiteral("こんにちは")),
                                            QStringLiteral("定型文"));
    // Replaces the store that Launch set up in its constructor, and must come before start(),
    // which begins the reading.
    launch.library.setup(store);
    LogCapture log;
    auto starting = launch.start();
    ASSERT_TRUE(test::spinUntil([&] { return log.countContaining(QStringLiteral("TriggerRegistry active")) == 1; }, 10000))
        << "bound while the library is read";
    EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 1);
    // The library is still empty here, which shows that the binding happened before the read had
    // ended.
    EXPECT_TRUE(launch.library.library().savedActions.empty());
    store->release();
    // Awaited only after the release, so the test does not depend on whether the launch itself
    // ends before the library has been read.
    EXPECT_EQ(test::awaitTask(std::move(starting)), std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return launch.library.library().savedActions.size() == 1; }));
    EXPECT_EQ(launch.library.library().savedActions.front().name(), QStringLiteral("挨拶"));
}

namespace {

// A board store whose reads end only when the test lets them.
class HeldBoardStore final : public test::ScriptableBoardStore {
public:
    // Opens the gate for waiting. Only allBoards() is held; the other calls go straight to the
    // scriptable store.
    HeldBoardStore() { m_gate.start(); }
    QCoro::Task<std::vector<Board>> allBoards() override {
        QFuture<void> released = m_gate.future();
        co_await released;
        // The real read starts only after the release, so it returns the boards as they stand
        // then.
        auto reading = test::ScriptableBoardStore::allBoards();
        std::vector<Board> boards = co_await reading;
        co_return boards;
    }
    void release() { m_gate.finish(); }

private:
    QPromise<void> m_gate;
};

} // namespace

// Only the older board path, which never opens a ring, reads the boards: boards that are slow to
// read hold no trigger back, and reach that path once they are read.
TEST(StartupSequence, BindsTheTriggersWhileTheBoardsAreStillBeingRead) {
    Launch launch(QStringLiteral("slow-boards"));
    auto store = std::make_shared<HeldBoardStore>();
    Board global(QUuid::createUuid(), QStringLiteral("Global"), std::nullopt, std::nullopt, {}, std::nullopt);
    // A single item in the global board, so its arrival can be told from the empty feeds a launch
    // without boards produces.
    global.items = {MenuItem(QUuid::createUuid(), QStringLiteral("コピー"), LurelIcon::sfSymbol(QStringLiteral("doc.on.doc")),
                             Action::text(QStringLiteral("x")), 0)};
    store->stored = {global};
    // Replacing the pointer is enough, because start() gives the board store to the controller.
    // The library differs here: its store is set in the constructor.
    launch.boardStore = store;
    UserDefaults seeds = launch.menus.seedDefaults();
    seeds.setBool(MenusController::SeedKey::bootstrap(), true); // nothing left to migrate from the boards
    launch.menus.setSeedDefaults(seeds);
    LogCapture log;
    auto starting = launch.start();
    ASSERT_TRUE(test::spinUntil([&] { return log.countContaining(QStringLiteral("TriggerRegistry active")) == 1; }, 10000))
        << "bound while the boards are read";
    EXPECT_EQ(launch.runtime.count(QStringLiteral("rebind")), 1);
    // Not even an empty feed has reached the older path yet, so the binding did not wait for one.
    EXPECT_EQ(launch.runtime.count(QStringLiteral("coordinatorItems")), 0);

    store->release();
    EXPECT_EQ(test::awaitTask(std::move(starting)), std::nullopt);
    // Waits for the item and not for the first feed, because a feed may come with no items before
    // the one that carries the board.
    ASSERT_TRUE(test::spinUntil([&] { return launch.runtime.coordinatorItems.size() == 1; }));
    EXPECT_EQ(launch.runtime.coordinatorItems.front().title, QStringLiteral("コピー"));
}
