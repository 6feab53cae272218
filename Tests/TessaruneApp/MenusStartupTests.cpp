/*
 * Checks how start-up fills an empty menu library: a default profile, starters for the
 * applications found, and profiles made from old boards. A test scripts the fake desktop first,
 * calls setup() on a MenusController, awaits MenusStartup::run(), and then, where the browser's
 * starter matters, seedDefaultBrowserStarter(). What was seeded is read back from the controller's
 * profiles, menus and seed marks. The last test uses the live stores on disk instead, so its three
 * launches see what earlier ones left there.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "TessaruneApp/MenusStartup.hpp"
#include "Platform/AppAliases.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Data/Stores/ScriptableBoardStore.hpp"
#include "Data/Stores/ScriptableMenuStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/AppPaths.hpp"

#include <QPromise>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

// Chrome and Brave count as browsers whose site can be read, as the ring runtime tells them.
bool knownBrowser(const QString& appKey) {
    // The set holds bundle ids while callers pass desktop ids, so the alias lookup comes first:
    // google-chrome has to resolve to com.google.Chrome to be found. A key without a bundle id
    // becomes a null string, which is not in the set, and the answer is false.
    static const QSet<QString> known{QStringLiteral("com.google.Chrome"), QStringLiteral("com.brave.Browser")};
    return known.contains(AppAliases::bundleID(appKey).value_or(QString()));
}

// The scripted desktop behind one launch. One test changes `apps` after environment() was called
// and counts on the run seeing the change, so a Desktop has to live until the awaited task is
// done.
struct Desktop {
    FakeDesktopAppIndex apps;
    FakeDefaultBrowser browser;

    MenusStartup::Environment environment() { return {apps, browser, knownBrowser}; }
};

// Compares the stored id as it stands, without resolving aliases, so a hit also shows under which
// id the profile was stored. The pointer leads into the controller's own list: look it up again
// after anything that changes the profiles.
const Profile* profileFor(const MenusController& controller, const QString& app) {
    for (const Profile& p : controller.profiles()) {
        if (p.appBundleID == app) {
            return &p;
        }
    }
    return nullptr;
}

// A board without an application (the first nullopt) migrates to the global profile, which is why
// the first launch below expects no default profile next to it.
Board globalBoard() {
    return Board(QUuid::createUuid(), QStringLiteral("Old global"), std::nullopt, std::nullopt,
                 {MenuItem(QUuid::createUuid(), QStringLiteral("Files"), QStringLiteral("folder"),
                           Action::appLaunch(QStringLiteral("org.gnome.Nautilus")), 0)},
                 std::nullopt);
}

} // namespace

TEST(MenusStartup, StartersFollowTheInstalledApplicationsUnderTheirDesktopIds) {
    Desktop desktop;
    // Four applications, but only two lead to a starter: Spotify, and Chrome as the default
    // browser. Dolphin and Firefox are there to show that being installed is not enough.
    desktop.apps.scriptedEntries = {
        test::desktopEntry("google-chrome", "Google Chrome"), test::desktopEntry("com.spotify.Client", "Spotify"),
        test::desktopEntry("org.kde.dolphin", "Dolphin"), test::desktopEntry("firefox", "Firefox")};
    desktop.browser.scriptedID = QStringLiteral("google-chrome");
    auto store = std::make_shared<test::ScriptableMenuStore>();
    test::ScriptableBoardStore boards;
    MenusController controller;
    controller.setup(store);

    // The order matters to the next two checks: run() must leave the browser's starter out, and
    // only the separate call then adds it and answers true.
    awaitTask(MenusStartup::run(controller, &boards, std::nullopt, desktop.environment()));
    EXPECT_EQ(profileFor(controller, QStringLiteral("google-chrome")), nullptr) << "the browser's starter comes apart";
    EXPECT_TRUE(awaitTask(MenusStartup::seedDefaultBrowserStarter(controller, desktop.environment())));

    // Three profiles: the default one, Spotify and Chrome.
    ASSERT_EQ(controller.profiles().size(), 3u);
    const Profile* chrome = profileFor(controller, QStringLiteral("google-chrome"));
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->name, QStringLiteral("Google Chrome"));
    const Profile* spotify = profileFor(controller, QStringLiteral("com.spotify.Client"));
    ASSERT_TRUE(spotify) << "stored under the installed alias";
    EXPECT_EQ(profileFor(controller, QStringLiteral("company.thebrowser.Browser")), nullptr) << "no Arc on Linux";
    EXPECT_TRUE(controller.profile(std::nullopt).has_value()) << "the default profile";

    // The iterator points into the controller's menus and is used below without another lookup, so
    // nothing may change the menus between here and the last item check.
    const auto apps = std::find_if(controller.menus().begin(), controller.menus().end(),
                                   [](const Menu& m) { return m.name == QStringLiteral("Apps"); });
    ASSERT_NE(apps, controller.menus().end());
    // The desktop's own browser, file manager and settings are stored as named and looked up when used.
    EXPECT_EQ(apps->items[0].action, Action::appLaunch(QStringLiteral("com.apple.finder")));
    EXPECT_EQ(apps->items[1].action, Action::appLaunch(QStringLiteral("com.apple.Safari")));
    EXPECT_EQ(apps->items[2].action, Action::appLaunch(QStringLiteral("com.apple.systempreferences")));

    // The marks carry the installed desktop id, as the profiles do, not the bundle id that
    // knownBrowser() compares.
    EXPECT_TRUE(controller.hasSeeded(QStringLiteral("seed.browser.google-chrome.v2")));
    EXPECT_TRUE(controller.hasSeeded(QStringLiteral("seed.app.com.spotify.Client.v2")));
    EXPECT_TRUE(controller.hasSeeded(MenusController::SeedKey::globalTrigger()));
    EXPECT_TRUE(controller.hasSeeded(MenusController::SeedKey::bootstrap())) << "no boards to migrate";

    // A default browser that is not known, and one that is not installed, get no starter.
    for (const char* id : {"firefox", "brave-browser"}) {
        Desktop other;
        // Only Firefox is installed. In the first round the default browser is present but
        // knownBrowser() refuses it; in the second, brave-browser has no entry in the index.
        other.apps.scriptedEntries = {test::desktopEntry("firefox", "Firefox")};
        other.browser.scriptedID = QString::fromLatin1(id);
        MenusController fresh;
        fresh.setup(std::make_shared<test::ScriptableMenuStore>());
        // Seed marks outlive a controller, so each round gets defaults under its own name;
        // otherwise marks left by the controller above could decide what is seeded here. They must
        // be in place before run() reads them.
        fresh.setSeedDefaults(UserDefaults(QStringLiteral("other-") + QString::fromLatin1(id)));
        awaitTask(MenusStartup::run(fresh, &boards, std::nullopt, other.environment()));
        EXPECT_FALSE(awaitTask(MenusStartup::seedDefaultBrowserStarter(fresh, other.environment()))) << id;
        // The one profile is the default one.
        EXPECT_EQ(fresh.profiles().size(), 1u) << id;
    }
}

// The index starts out empty and its first reading is still open when run() is called. A run that
// did not wait would find no Spotify and seed no starter for it.
TEST(MenusStartup, SeedingWaitsForTheFirstReadingOfTheApplications) {
    Desktop desktop;
    QPromise<void> reading;
    reading.start();
    desktop.apps.firstReading = reading.future();
    MenusController controller;
    controller.setup(std::make_shared<test::ScriptableMenuStore>());
    test::ScriptableBoardStore boards;

    // Fires from the event loop while awaitTask() waits below. The entries are set before
    // finish(), because whatever waits on the future may go on as soon as it finishes.
    QTimer::singleShot(20, [&] {
        desktop.apps.scriptedEntries = {test::desktopEntry("spotify", "Spotify")};
        reading.finish();
    });
    awaitTask(MenusStartup::run(controller, &boards, std::nullopt, desktop.environment()));
    EXPECT_TRUE(profileFor(controller, QStringLiteral("spotify"))) << "seeded from the first reading";
}

// A reading that never ends (a folder that blocks) holds the launch up only for the limit.
TEST(MenusStartup, AReadingThatNeverEndsDoesNotHoldUpTheLaunch) {
    Desktop desktop;
    QPromise<void> reading;
    reading.start(); // never finished
    desktop.apps.firstReading = reading.future();
    MenusController controller;
    controller.setup(std::make_shared<test::ScriptableMenuStore>());
    test::ScriptableBoardStore boards;
    MenusStartup::Environment environment = desktop.environment();
    // Shortens the wait so the test passes the limit quickly; the reading itself stays open until
    // the end of the test.
    environment.appsWaitLimitMs = 20;

    awaitTask(MenusStartup::run(controller, &boards, std::nullopt, std::move(environment)));
    EXPECT_TRUE(controller.profile(std::nullopt).has_value()) << "the default profile is seeded all the same";
    EXPECT_FALSE(controller.menus().empty());
    // A QPromise destroyed unfinished cancels its future. Finishing it here ends the reading
    // normally, while the controller, the boards and the desktop still exist.
    reading.finish();
}

// A whole first launch on empty folders, a second launch, and a launch over a damaged menus store.
TEST(MenusStartup, EndToEndLaunches) {
    Desktop desktop;
    desktop.apps.scriptedEntries = {test::desktopEntry("google-chrome", "Google Chrome"),
                                    test::desktopEntry("spotify", "Spotify")};
    desktop.browser.scriptedID = QStringLiteral("google-chrome");
    {
        // The inner scope closes this board store before the first launch opens its own over the
        // same data.
        BoardStore boards(BoardsController::makeLiveContainer());
        awaitTask(boards.addBoard(globalBoard()));
        awaitTask(boards.addBoard(Board(QUuid::createUuid(), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"),
                                        std::nullopt, {}, std::nullopt)));
    }
    // Set by each launch() and kept outside it, since the lambda already returns the opening and
    // the names.
    bool migrated = false;
    // One program start from opening the container to seeding the browser's starter. The
    // controller and both stores go when it returns, so the names are copied out; the returned
    // opening still holds the menus container.
    const auto launch = [&](const char* what) {
        SCOPED_TRACE(what);
        const MenusContainerOpening opening = MenusController::makeLiveContainerRecovering();
        EXPECT_TRUE(opening.container);
        auto store = std::make_shared<MenuStore>(opening.container);
        BoardStore boards(BoardsController::makeLiveContainer());
        MenusController controller;
        controller.setup(store);
        migrated = awaitTask(MenusStartup::run(controller, &boards, KeyCombo(49, 0x40000), desktop.environment()));
        awaitTask(MenusStartup::seedDefaultBrowserStarter(controller, desktop.environment()));
        // Seeding could look right in memory although a write failed, so the controller must also
        // report no write error.
        EXPECT_EQ(controller.lastWriteError(), std::nullopt);
        std::vector<QString> names;
        for (const Profile& p : controller.profiles()) {
            names.push_back(p.name);
        }
        return std::pair{opening, names};
    };

    LogCapture log;
    auto [first, firstNames] = launch("first launch");
    EXPECT_TRUE(migrated);
    EXPECT_FALSE(first.recoveredFromCorruption);
    // The comparison counts the order. The names are expected alphabetically, not as they were
    // made: Old global was added before Editor and still comes after it.
    EXPECT_EQ(firstNames, (std::vector<QString>{QStringLiteral("Editor"), QStringLiteral("Google Chrome"),
                                                QStringLiteral("Old global"), QStringLiteral("Spotify")}))
        << "migrated boards, then the starters; no default profile beside the migrated global one";
    EXPECT_EQ(log.count(QStringLiteral("Default-browser starter seeded for google-chrome"), QStringLiteral("app")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Media-app starter seeded for spotify"), QStringLiteral("app")), 1);
    EXPECT_EQ(log.countContaining(QStringLiteral("Default global profile seeded")), 0);
    // Lets go of the first launch's container before the second launch opens the store. This is
    // why `first` is not const, unlike the later results.
    first = {};

    // Emptied so that the count of "seeded" lines below covers the second launch alone; the first
    // one's lines would make it fail.
    log.clear();
    const auto [second, secondNames] = launch("second launch");
    EXPECT_FALSE(migrated);
    EXPECT_EQ(secondNames, firstNames);
    EXPECT_EQ(log.countContaining(QStringLiteral("seeded")), 0);

    // The menus store is damaged: it is set aside, and only the default profile comes back.
    const QString storePath = AppPaths::dataDir() + QStringLiteral("/menus.store");
    // Overwrites the store file with text that is no store, so the next opening has to recover.
    // The seed marks are not kept in this file and survive.
    test::writeFile(storePath, "garbage over the store");
    const auto [third, thirdNames] = launch("launch over a damaged store");
    EXPECT_TRUE(third.recoveredFromCorruption);
    // The damaged bytes must be kept unchanged under the backup name, not thrown away.
    EXPECT_EQ(test::readFile(storePath + QStringLiteral(".corrupt-backup")), "garbage over the store");
    // Four names shrink to one. Editor, Old global and both starters stay away because their marks
    // still say they were done, while the default profile depends on the store being empty and so
    // comes back.
    EXPECT_EQ(thirdNames, std::vector<QString>{QStringLiteral("グローバル")})
        << "migration and starters ran once; the default profile returns to an empty store";
    EXPECT_EQ(log.count(QStringLiteral("Default global profile seeded (empty store)"), QStringLiteral("app")), 1);
}
