/*
 * Checks which menu is chosen for the application in front, and how signals from the ring runtime,
 * the settings bridge and the menu and board controllers turn into runtime calls, executed
 * actions, window requests and log lines. The rule tests are tables run over one fixed set of
 * profiles and menus. The wiring tests share Wired, which puts a real RuntimeWiring among
 * recording fakes: a test installs the connections, emits a signal and compares what the fakes
 * recorded. Part of the wiring answers only from the event loop, so those tests first check that
 * nothing has happened yet, then drain or spin the loop and look again.
 */
#include "Core/Services/Implementations/ActionExecutorError.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/LurelRing/Triggers/FrontmostMenuRules.hpp"
#include "Support/FakeBrowserSiteReader.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "TessaruneApp/RuntimeWiring.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/TestAppClock.hpp"


#include <thread>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Random per run but fixed within it, so profiles and menus can refer to each other and
// expectations can name them. deletedMenu is named by a profile but belongs to no menu in
// wiringMenus, which makes it a dangling default.
const QUuid globalID = QUuid::createUuid();
const QUuid globalMain = QUuid::createUuid();
const QUuid chromeID = QUuid::createUuid();
const QUuid chromeMain = QUuid::createUuid();
const QUuid chromeSite = QUuid::createUuid();
const QUuid editorID = QUuid::createUuid();
const QUuid editorMenu = QUuid::createUuid();
const QUuid editorTwinID = QUuid::createUuid();
const QUuid deletedMenu = QUuid::createUuid();
const QUuid emptyID = QUuid::createUuid();
const QUuid goneID = QUuid::createUuid();

// The order counts: the tests take Chrome as all[1] and the direct Editor twin as all[3], and the
// first profile with a matching key supplies the menu. Insert new profiles at the end or adjust
// those indices.
std::vector<Profile> wiringProfiles() {
    return {
        Profile(globalID, QStringLiteral("Global"), std::nullopt, std::nullopt, {globalMain}),
        Profile(chromeID, QStringLiteral("Chrome"), QStringLiteral("google-chrome"), std::nullopt, {chromeMain, chromeSite},
                std::nullopt, RingEntryMode::direct, QStringLiteral("Web")),
        // Two profiles of one key: the first opens its menu, the ring-entry test may pick the other.
        Profile(editorID, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), std::nullopt, {editorMenu}),
        Profile(editorTwinID, QStringLiteral("Editor twin"), QStringLiteral("org.example.Editor"), std::nullopt, {},
                std::nullopt, RingEntryMode::direct),
        Profile(goneID, QStringLiteral("Gone"), QStringLiteral("org.example.Gone"), std::nullopt, {}, deletedMenu),
        Profile(emptyID, QStringLiteral("Empty"), QStringLiteral("org.example.Empty")),
    };
}

// The size shows up in expectations: "rebind 4" in the wiring tests is the number of menus here.
// Only the YouTube menu carries a domain, so every other site falls back to Chrome's first menu.
std::vector<Menu> wiringMenus() {
    return {Menu(globalMain, globalID, QStringLiteral("Main Menu")), Menu(chromeMain, chromeID, QStringLiteral("Chrome")),
            Menu(chromeSite, chromeID, QStringLiteral("YouTube"), MenuType::pie, std::nullopt, {}, {},
                 QStringLiteral("youtube.com")),
            Menu(editorMenu, editorID, QStringLiteral("Editor"))};
}

} // namespace

// Each row goes through two steps: resolve finds the menu for the key and site, then override
// decides whether the ring should open straight into it. The second step takes the profile
// separately, because with two profiles of one key it need not be the one that supplied the menu.
TEST(FrontmostMenuRules, ResolverOverrideAndDefaultMenu) {
    struct Case {
        const char* name;
        std::optional<QString> key;
        std::optional<QString> domain;
        std::optional<QUuid> resolved;
        std::optional<QUuid> overridden;
    };
    const auto key = [](const char* text) { return std::optional<QString>(QString::fromLatin1(text)); };
    // Where a menu resolves and the picked profile enters directly, both columns agree. The Gone
    // row keeps them apart: its menu resolves, but its profile does not ask for direct entry, so
    // nothing is overridden.
    const std::vector<Case> cases{
        {"no application in front", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"an application without a profile", key("org.example.Other"), std::nullopt, std::nullopt, std::nullopt},
        {"a browser on a site with a menu", key("google-chrome"), QStringLiteral("youtube.com"), chromeSite, chromeSite},
        {"a browser on another site", key("google-chrome"), QStringLiteral("example.org"), chromeMain, chromeMain},
        {"a browser whose site cannot be read", key("google-chrome"), std::nullopt, chromeMain, chromeMain},
        {"the first of two profiles, the other deciding the entry", key("org.example.Editor"), std::nullopt, editorMenu,
         editorMenu},
        {"a deleted default menu is still answered", key("org.example.Gone"), std::nullopt, deletedMenu, std::nullopt},
        {"a profile without menus", key("org.example.Empty"), std::nullopt, std::nullopt, std::nullopt},
    };
    const std::vector<Profile> all = wiringProfiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reader for each row, so a domain set for one row cannot leak into the next.
        // Chrome is always a known browser here; leaving out its domain is what plays the
        // unreadable site.
        test::FakeBrowserSiteReader sites;
        sites.browsers = {QStringLiteral("google-chrome")};
        if (c.domain) {
            sites.domains[QStringLiteral("google-chrome")] = *c.domain;
        }
        const std::optional<FrontmostAppMenu> resolved = FrontmostMenuRules::resolve(c.key, all, wiringMenus(), sites);
        EXPECT_EQ(resolved ? std::optional(resolved->id) : std::nullopt, c.resolved);
        // The ring-entry test uses the profile the controller picks for the key (lowest id of twins).
        std::optional<Profile> picked;
        // Comparing an empty optional with a string is simply false, so the row without an
        // application falls past both branches and picked stays empty.
        if (c.key == QStringLiteral("org.example.Editor")) {
            picked = all[3];
        } else if (c.key) {
            // For keys held by one profile, the first match is the only match. The loop is entered
            // only with a key present, so the Global profile, which has none, cannot match by
            // accident.
            for (const Profile& p : all) {
                if (p.appBundleID == c.key) {
                    picked = p;
                    break;
                }
            }
        }
        EXPECT_EQ(FrontmostMenuRules::override(resolved, c.key, picked), c.overridden);
    }

    test::FakeBrowserSiteReader onSite;
    onSite.browsers = {QStringLiteral("google-chrome")};
    onSite.domains[QStringLiteral("google-chrome")] = QStringLiteral("youtube.com");
    const std::optional<FrontmostAppMenu> site =
        FrontmostMenuRules::resolve(QStringLiteral("google-chrome"), all, wiringMenus(), onSite);
    ASSERT_TRUE(site);
    // Compares the whole result, not just the id: the name is the profile's "Chrome" rather than
    // the menu's "YouTube", and "Web" comes from the profile too.
    EXPECT_EQ(*site, (FrontmostAppMenu{chromeSite, QStringLiteral("Chrome"), QStringLiteral("google-chrome"), QStringLiteral("Web")}));

    // Three ways through: the Global profile gives its menu, a list holding only Chrome gives
    // none, and a profile without a key but also without menus gives none either.
    EXPECT_EQ(FrontmostMenuRules::defaultMenuID(all), globalMain);
    EXPECT_EQ(FrontmostMenuRules::defaultMenuID({all[1]}), std::nullopt) << "no global profile";
    EXPECT_EQ(FrontmostMenuRules::defaultMenuID({Profile(QUuid::createUuid(), QStringLiteral("G"))}), std::nullopt);

    // Only a profile that has an application key yields one. Global, an unknown id and a missing
    // id all come back empty, so a caller cannot tell these three apart.
    EXPECT_EQ(FrontmostMenuRules::editBundleID(chromeID, all), QStringLiteral("google-chrome"));
    EXPECT_EQ(FrontmostMenuRules::editBundleID(globalID, all), std::nullopt);
    EXPECT_EQ(FrontmostMenuRules::editBundleID(QUuid::createUuid(), all), std::nullopt);
    EXPECT_EQ(FrontmostMenuRules::editBundleID(std::nullopt, all), std::nullopt);
}

TEST(FrontmostMenuRules, LogShapesNeverCarryThePayload) {
    struct Case {
        Action action;
        QString shape;
        QString secret;
    };
    // Each row names a piece of its payload that must not appear. Text is reduced to its length,
    // 7+1+2+1+8 = 19 characters for the first row, and a URL to scheme and host, which drops the
    // path and the query with its token.
    const std::vector<Case> cases{
        {Action::text(QStringLiteral("hunter2 my password")), QStringLiteral("text(length=19)"), QStringLiteral("hunter2")},
        {Action::urlOpen(QStringLiteral("https://example.com/reset?token=abc123")),
         QStringLiteral("urlOpen(scheme=https host=example.com)"), QStringLiteral("abc123")},
        {Action::keystroke(KeyCombo(45, 0x100000)), QStringLiteral("keystroke"), QStringLiteral("45")},
        {Action::emptyKeystroke(), QStringLiteral("keystroke(empty)"), {}},
        {Action::wifiConnect(QStringLiteral("Home Network")), QStringLiteral("wifiConnect"), QStringLiteral("Home")},
    };
    for (const Case& c : cases) {
        const QString shape = FrontmostMenuRules::logShape(c.action);
        EXPECT_EQ(shape, c.shape);
        // Every string contains the empty string, so the row without a secret would fail this
        // check if it were not skipped.
        if (!c.secret.isEmpty()) {
            EXPECT_FALSE(shape.contains(c.secret)) << qPrintable(shape);
        }
    }
}

namespace {

// Member order matters: wiring is built from references to the members above it, so it comes last,
// is constructed after them and is destroyed before them. The callbacks capture this, so a Wired
// must stay where it was created.
struct Wired {
    test::RecordingRingRuntime runtime;
    std::unique_ptr<MenusController> menus = MenusController::preview(wiringProfiles(), wiringMenus());
    std::unique_ptr<BoardsController> boards = BoardsController::preview({});
    AppRuntimeBridge settings;
    AppWindowBridge windows;
    test::RecordingAlerts alerts;
    test::RecordingNotifications notifications;
    test::RecordingAccessibility accessibility;
    TestAppClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    ActionFailures failures{{alerts, notifications, accessibility, clock}};
    std::vector<std::pair<Action, std::optional<CapturedTarget>>> executed;
    // While set, every run throws this error after being recorded; it stays in force until a test
    // replaces it.
    std::optional<ActionExecutorError> failWith;
    int activations = 0;
    // An entry may be empty: a request to edit without an application key is recorded as well, so
    // requests can be counted and their order compared.
    std::vector<std::optional<QString>> edits;
    std::vector<QStringList> excludedPublished;
    RuntimeWiring wiring{{runtime, *menus, *boards, settings, windows, failures,
                          [this](Action action, std::optional<CapturedTarget> target) { return run(std::move(action), target); },
                          [this] { ++activations; }, [this](std::optional<QString> id) { edits.push_back(id); }}};

    // The lambda is connected without a context object, so the connection lasts as long as wiring.
    // That is sound because excludedPublished is declared earlier and outlives it.
    Wired() {
        QObject::connect(&wiring, &RuntimeWiring::excludedAppsChanged,
                         [this](const QStringList& keys) { excludedPublished.push_back(keys); });
    }

    // Stands in for the action executor. The call is recorded before a possible failure, so a test
    // sees failed attempts too. Being a coroutine, it keeps the exception in the task and hands it
    // to whoever awaits it, instead of throwing at the call.
    QCoro::Task<> run(Action action, std::optional<CapturedTarget> target) {
        executed.emplace_back(std::move(action), target);
        const std::optional<ActionExecutorError> failure = failWith;
        if (failure) {
            throw *failure;
        }
        co_return;
    }

    // Called once per fixture and before the first emit, since a signal emitted before its
    // connection exists is lost.
    void installAll() {
        wiring.installMenuRebinding();
        wiring.installBoardFeed();
        wiring.installTapDenied();
        wiring.installSettingsObservers();
        wiring.installPanelCallbacks();
    }
};

} // namespace

// Nothing is drained here, so the test also requires that both requests are passed on within the
// emit itself.
TEST(RuntimeWiring, TheCentreTapAndTheDefaultRingGoToTheRegistry) {
    Wired w;
    w.installAll();
    emit w.runtime.modeSwitchRequested();
    emit w.runtime.openDefaultRingRequested();
    EXPECT_EQ(w.runtime.calls, (QStringList{QStringLiteral("coreSwitch"), QStringLiteral("openDefaultRing")}));
}

TEST(RuntimeWiring, SettingsChangesReachTheRuntimeOnTheMainThreadAfterwards) {
    Wired w;
    w.installAll();
    LogCapture log;
    w.settings.notifyLongPressDurationChanged(900);
    EXPECT_TRUE(w.runtime.calls.isEmpty()) << "handed on later, not inside the notification";
    test::drainEvents();
    // The list is compared whole, so the order is fixed too: coordinator first, then the ring,
    // then a rebinding of the four menus.
    EXPECT_EQ(w.runtime.calls, (QStringList{QStringLiteral("coordinatorLongPress 900"), QStringLiteral("longPress 900"),
                                            QStringLiteral("rebind 4")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Long press duration updated → 900ms")));

    // Emptied so that the next comparison holds only what the three following notifications cause;
    // otherwise the rebind above would hide a wrong one below.
    w.runtime.calls.clear();
    // A doubled key separates the three receivers: the runtime counts one application, the log
    // reports the two entries given, and the published list keeps both.
    w.settings.notifyExcludedAppsChanged({QStringLiteral("a"), QStringLiteral("a")});
    w.settings.notifyRingAppearanceChanged(RingAppearance());
    w.settings.notifyTriggerModeChanged(GlobalSettings::TriggerMode::middleClick);
    test::drainEvents();
    EXPECT_EQ(w.runtime.calls, (QStringList{QStringLiteral("excluded 1"), QStringLiteral("coordinatorAppearance"),
                                            QStringLiteral("appearance")}))
        << "no rebind for these; the trigger mode reaches nothing";
    EXPECT_TRUE(log.contains(QStringLiteral("Excluded apps updated → 2")));
    // The executor's copy is handed the list as it came.
    EXPECT_EQ(w.excludedPublished, (std::vector<QStringList>{{QStringLiteral("a"), QStringLiteral("a")}}));

    // A notification from another thread reaches the runtime on the main thread.
    std::thread([&] { w.settings.notifyLongPressDurationChanged(120); }).join();
    // The notifying thread has already ended, so only the main event loop can still deliver the
    // value. 120 differs from the earlier 900, so an old value cannot satisfy the wait.
    EXPECT_TRUE(test::spinUntil([&] { return w.runtime.longPress == 120; }));
}

TEST(RuntimeWiring, AnActivationRunsAfterwardsAgainstTheCapturedTargetAndFailuresReachTheUser) {
    Wired w;
    w.installAll();
    // Set before the emit, because the wiring reads the target while the signal is being handled.
    w.runtime.target = CapturedTarget{4242, QStringLiteral("org.example.Editor")};
    LogCapture log;
    const MenuItem item(QUuid::createUuid(), QStringLiteral("Sign"), QStringLiteral("signature"),
                        Action::text(QStringLiteral("secret text")), 0);
    emit w.runtime.activated(item);
    EXPECT_TRUE(w.executed.empty()) << "the action starts after the panel's handling";
    w.runtime.target.reset(); // captured when the item was chosen
    ASSERT_TRUE(test::spinUntil([&] { return !w.executed.empty(); }));
    EXPECT_EQ(w.executed.front().second, (CapturedTarget{4242, QStringLiteral("org.example.Editor")}));
    EXPECT_TRUE(log.contains(QStringLiteral("onActivate fired — item=Sign action=text(length=11)")));
    EXPECT_EQ(log.countContaining(QStringLiteral("secret text")), 0);

    // The error itself carries a URL with a token. The log must name the kind of failure but leave
    // the URL's query out.
    w.failWith = ActionExecutorError::openFailed(QStringLiteral("https://example.com/?token=abc"));
    emit w.runtime.activated(item);
    // Waits on the log rather than on executed, which already holds the first activation and would
    // end the wait at once.
    ASSERT_TRUE(test::spinUntil([&] { return log.contains(QStringLiteral("Action execute failed: openFailed")); }));
    EXPECT_EQ(log.countContaining(QStringLiteral("token=abc")), 0);

    // This kind must get past the log to the user, as one posted notification.
    w.failWith = ActionExecutorError(ActionExecutorError::Kind::secureInputActive);
    emit w.runtime.activated(item);
    EXPECT_TRUE(test::spinUntil([&] { return w.notifications.posted.size() == 1; }));
}

TEST(RuntimeWiring, SettingsRequestsActivateAndOpenTheWindow) {
    Wired w;
    w.installAll();
    int opened = 0;
    QObject::connect(&w.windows, &AppWindowBridge::settingsOpenCountChanged, [&] { ++opened; });
    emit w.runtime.settingsRequested();
    emit w.runtime.editProfileRequested(chromeID);
    emit w.runtime.editProfileRequested(globalID);
    emit w.runtime.editProfileRequested(std::nullopt);
    EXPECT_EQ(opened, 0) << "done from the event loop";
    test::drainEvents();
    // One settings request and three edit requests each open the window and activate the
    // application once, hence four of both.
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(w.activations, 4);
    // Only the edit requests leave an entry, so there are three: Chrome's key, then an empty one
    // for Global, which has no key, and another for the request without a profile.
    EXPECT_EQ(w.edits, (std::vector<std::optional<QString>>{QStringLiteral("google-chrome"), std::nullopt, std::nullopt}));
}

TEST(RuntimeWiring, MenuChangesRebindAndTheGlobalBoardFeedsTheCoordinator) {
    Wired w;
    w.installAll();
    LogCapture log;
    // Emitted by hand, so the menus need not really change; the count in "rebind 4" comes from the
    // controller's four preview menus.
    emit w.menus->menusPublished(wiringMenus());
    emit w.boards->globalBoardAnnounced(Board(QUuid::createUuid(), QStringLiteral("Global"), std::nullopt, std::nullopt,
                                              {MenuItem(QUuid::createUuid(), QStringLiteral("A"), QStringLiteral("star"),
                                                        Action::openRing(), 0)},
                                              std::nullopt));
    EXPECT_EQ(w.runtime.calls, (QStringList{QStringLiteral("rebind 4"), QStringLiteral("coordinatorItems 1")}));
    EXPECT_TRUE(log.contains(QStringLiteral("Coordinator board items updated → 1 items")));

    // The tap-denied prompt never blocks the rebinding that reports it.
    w.alerts.hold = true;
    emit w.runtime.hotkeyTapDenied();
    // The alert is held open here, yet the emit above has returned. Had the handler waited for an
    // answer, the test would hang before this line.
    EXPECT_TRUE(test::spinUntil([&] { return w.alerts.shown.size() == 1; }));
    w.alerts.release(0, AlertPresenter::thirdButton);
    test::drainEvents();

    // So does the alert about a trigger another application holds; a rebinding that finds it
    // held again tells nothing more.
    emit w.runtime.triggerHeldElsewhere(QStringLiteral("Ctrl+Shift+Space"), false);
    EXPECT_TRUE(test::spinUntil([&] { return w.alerts.shown.size() == 2; }));
    // Repeated while the first alert for this trigger is still unanswered; after the release and a
    // drain the count must still be two, one of them the earlier tap prompt.
    emit w.runtime.triggerHeldElsewhere(QStringLiteral("Ctrl+Shift+Space"), false);
    w.alerts.release(1, AlertPresenter::firstButton);
    test::drainEvents();
    EXPECT_EQ(w.alerts.shown.size(), 2u);
    EXPECT_TRUE(w.alerts.shown[1].message.startsWith(QStringLiteral("Ctrl+Shift+Space")));
}
