/*
 * Checks how starter profiles and menus are built, stored and marked as done, so that each is
 * offered once. Pure builders are tested with predictable ids; the storing steps run a
 * MenusController over a scriptable store whose reads and writes can be made to fail. Markers live
 * apart from the store, in a UserDefaults file, and therefore outlive a profile the user deletes.
 * The rule behind most cases is that a marker is set after success or when nothing needs doing,
 * and not after a failure, so that a later launch can try again.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Support/TestEnvironment.hpp"
#include "ScriptableMenuStore.hpp"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The counter is shared through a pointer because a std::function may be copied, and each copy
// must go on counting where the others stopped. It is raised before use, so the first id is
// uuid(1).
MenusController::IDProvider counting() {
    auto next = std::make_shared<int>(0);
    return [next] { return uuid(++*next); };
}

// The number goes into both the id and the mouse kind, so trigger(1) and trigger(2) differ in
// each.
Trigger trigger(int n) {
    return Trigger(uuid(900 + n), TriggerKind::mouse(n, 0), OperationMode::click);
}

// Joins a controller to its store and to marker defaults, in the order that the seeding steps
// need. Tests write and read through store->inner to go round the scripted failures and the call
// log, and see what was really stored rather than the controller's snapshot.
struct Fixture {
    std::shared_ptr<test::ScriptableMenuStore> store = std::make_shared<test::ScriptableMenuStore>();
    MenusController controller;

    Fixture() {
        controller.setup(store);
        controller.setSeedDefaults(UserDefaults(QStringLiteral("seed-test")));
    }
    std::vector<Profile> storedProfiles() { return awaitTask(store->inner->allProfiles()); }
    std::vector<Menu> storedMenus() { return awaitTask(store->inner->allMenus()); }
};

// What the markers' file holds on disk, not what the process keeps of it.
QByteArray onDisk(const MenusController& controller) {
    QFile file(controller.seedDefaults().filePath());
    // A file not yet written reads as empty, so a check that a marker is absent also holds before
    // the first write.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const std::vector<QString> titles(const Menu& menu) {
    std::vector<QString> out;
    for (const MenuItem& item : menu.items) {
        out.push_back(item.title);
    }
    return out;
}

} // namespace

TEST(MenusSeeding, DefaultProfileContent) {
    // The ids show the order in which the provider is asked: 1 for the profile, 2 for the main
    // menu, 3 for the application list.
    const auto seed = MenusController::makeDefaultProfile({trigger(1)}, counting());
    EXPECT_EQ(seed.profile.id(), uuid(1));
    EXPECT_EQ(seed.profile.name, QStringLiteral("グローバル"));
    EXPECT_EQ(seed.profile.appBundleID, std::nullopt);
    EXPECT_EQ(seed.profile.menuIDs, (std::vector{uuid(2), uuid(3)}));
    EXPECT_EQ(seed.profile.defaultMenuID, uuid(2));
    ASSERT_EQ(seed.menus.size(), 2u);
    const Menu& main = seed.menus[0];
    const Menu& apps = seed.menus[1];
    EXPECT_EQ(main.name, QStringLiteral("Main Menu"));
    EXPECT_EQ(main.triggers, std::vector{trigger(1)});
    EXPECT_EQ(titles(main), (std::vector<QString>{QStringLiteral("アプリ"), QStringLiteral("コピー"), QStringLiteral("ブラウザを開く"),
                                                  QStringLiteral("全選択してコピー"), QStringLiteral("画面をロック"),
                                                  QStringLiteral("GitHub を開く")}));
    // The first item leads to the second menu, so the id of that menu must be settled before the
    // items are built.
    EXPECT_EQ(main.items[0].action, Action::openMenu(uuid(3)));
    EXPECT_EQ(main.items[5].action, Action::urlOpen(QStringLiteral("https://github.com/")));
    for (const MenuItem& item : main.items) {
        // Items draw their ids elsewhere; if they used the provider, the menu ids 2 and 3 expected
        // above would shift.
        EXPECT_TRUE(item.id() != uuid(1) && item.id() != uuid(2) && item.id() != uuid(3))
            << "item ids do not come from the provider";
    }
    EXPECT_EQ(apps.type, MenuType::list);
    EXPECT_EQ(titles(apps), (std::vector<QString>{QStringLiteral("ファイル"), QStringLiteral("ブラウザ"), QStringLiteral("設定")}));

    // The last argument translates application ids for the platform. This one changes a single id
    // and returns the others as they are; the result must reach both the action and the icon, or
    // an item would show one application and start another.
    const auto onLinux = MenusController::makeDefaultProfile({}, counting(), [](const QString& id) {
        return id == QStringLiteral("com.apple.finder") ? QStringLiteral("org.gnome.Nautilus") : id;
    });
    EXPECT_EQ(onLinux.menus[1].items[0].action, Action::appLaunch(QStringLiteral("org.gnome.Nautilus")));
    EXPECT_EQ(onLinux.menus[1].items[0].icon, LurelIcon::appIcon(QStringLiteral("org.gnome.Nautilus")));
}

TEST(MenusSeeding, StarterContent) {
    const auto browser = MenusController::makeArcStarter(counting());
    EXPECT_EQ(browser.profile.appBundleID, QStringLiteral("company.thebrowser.Browser"));
    ASSERT_EQ(browser.menus.size(), 1u);
    // The profile took uuid(1), so its single menu gets the next number.
    EXPECT_EQ(browser.menus[0].id(), uuid(2));
    EXPECT_EQ(browser.menus[0].urlDomain, QStringLiteral("youtube.com"));
    EXPECT_EQ(browser.menus[0].items.size(), 8u);
    EXPECT_EQ(browser.menus[0].items[7].action, Action::keystroke(KeyCombo(47, 0x20000)));

    const auto media = MenusController::makeMediaAppStarter(QStringLiteral("spotify"), QStringLiteral("Spotify"),
                                                            LurelIcon::sfSymbol(QStringLiteral("music.note.list")));
    EXPECT_EQ(media.profile.icon, LurelIcon::sfSymbol(QStringLiteral("music.note.list")));
    EXPECT_EQ(media.menus[0].icon, LurelIcon::sfSymbol(QStringLiteral("music.note")));
    EXPECT_EQ(media.menus[0].name, QStringLiteral("操作"));
    EXPECT_EQ(media.menus[0].items[1].action, Action::keystroke(KeyCombo(124, 0x100000)));
    // No id provider is passed here, so the link is checked against the menu's actual id.
    EXPECT_EQ(media.profile.defaultMenuID, media.menus[0].id());
}

TEST(MenusSeeding, DefaultIsSeededIntoAStoreWithoutProfilesOnly) {
    Fixture f;
    // This menu's owner, uuid(2), does not exist. Only profiles decide whether the store counts as
    // empty, so seeding goes ahead and adds its two menus: 1 + 2 = 3.
    awaitTask(f.store->inner->addMenu(Menu(uuid(1), uuid(2), QStringLiteral("orphan"))));
    // With an empty trigger list the main menu receives two built-in triggers, checked below.
    EXPECT_TRUE(awaitTask(f.controller.seedDefaultIfEmpty({})));
    ASSERT_EQ(f.storedProfiles().size(), 1u);
    EXPECT_EQ(f.storedMenus().size(), 3u) << "beside the menu that was there";
    const Menu main = *f.controller.menu(*f.controller.profiles().front().defaultMenuID);
    ASSERT_EQ(main.triggers.size(), 2u);
    EXPECT_EQ(main.triggers[0].kind(), TriggerKind::hotkey(KeyCombo(49, 0x120000)));
    EXPECT_EQ(main.triggers[1].kind(), TriggerKind::mouse(2, 0));
    EXPECT_FALSE(f.controller.hasSeeded(MenusController::SeedKey::globalTrigger())) << "no marker of its own";

    // The main menu has its triggers already: the trigger step only marks itself done.
    f.store->calls.clear();
    EXPECT_FALSE(awaitTask(f.controller.ensureGlobalMainMenuHasTrigger({trigger(1)})));
    EXPECT_TRUE(f.controller.hasSeeded(MenusController::SeedKey::globalTrigger()));
    EXPECT_EQ(f.store->count("updateMenu"), 0);

    // A profile is there now, so the same call stores nothing and returns false.
    EXPECT_FALSE(awaitTask(f.controller.seedDefaultIfEmpty({trigger(1)})));
    EXPECT_EQ(f.storedProfiles().size(), 1u);
}

TEST(MenusSeeding, UnreadableProfilesAndFailedWritesSeedNothingFalse) {
    Fixture f;
    LogCapture log;
    // A failed read must not pass for an empty store: seeding then would put defaults beside
    // profiles that exist but could not be seen.
    f.store->failProfileReads = true;
    EXPECT_FALSE(awaitTask(f.controller.seedDefaultIfEmpty({trigger(1)})));
    EXPECT_FALSE(awaitTask(f.controller.seedArcStarterIfNeeded()));
    EXPECT_EQ(f.store->count("addProfilesAndMenus"), 0) << "nothing written beside unseen data";
    EXPECT_FALSE(f.controller.hasSeeded(MenusController::SeedKey::browser(MenusController::arcBundleID)));
    EXPECT_EQ(log.countContaining(QStringLiteral("the profiles cannot be read")), 3) << "two seeding steps, one load";

    f.store->failProfileReads = false;
    // The profile write fails here and the menu write further down. Together they show that
    // profile and menus are stored as one unit: whichever half fails, the other is not kept.
    f.store->failProfileWrites = true;
    EXPECT_FALSE(awaitTask(f.controller.seedDefaultIfEmpty({trigger(1)})));
    EXPECT_TRUE(f.storedMenus().empty()) << "no menus without their profile";
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（既定プロファイル seed (Profile)）"));

    f.store->failProfileWrites = false;
    f.store->failMenuWrites = true;
    EXPECT_FALSE(awaitTask(f.controller.seedMediaAppStarterIfNeeded(QStringLiteral("spotify"), QStringLiteral("Spotify"),
                                                                    LurelIcon::sfSymbol(QStringLiteral("music.note")))));
    EXPECT_EQ(f.controller.lastWriteError(), QStringLiteral("保存に失敗しました（メディアアプリ seed (Profile)）"));
    EXPECT_TRUE(f.storedProfiles().empty()) << "no profile without its menus";
    // Without the marker the step is open for another try, once the store accepts writes.
    EXPECT_FALSE(f.controller.hasSeeded(MenusController::SeedKey::app(QStringLiteral("spotify"))))
        << "marked only after success";
}

TEST(MenusSeeding, StartersAreStoredOncePerApplication) {
    Fixture f;
    const QString bundle = QStringLiteral("org.example.Browser");
    // Written straight to the inner store, so the controller has not loaded it; the seeding step
    // has to find it by reading the store itself. The user's own profile is kept, and the step
    // still counts as done.
    awaitTask(f.store->inner->addProfile(Profile(uuid(1), QStringLiteral("mine"), bundle)));
    EXPECT_FALSE(awaitTask(f.controller.seedBrowserStarterIfNeeded(bundle, QStringLiteral("Browser"))));
    // Spelled out instead of taken from SeedKey, which pins the stored text. Under a changed key,
    // markers already on disk would no longer be found and the starters would be offered again.
    EXPECT_TRUE(f.controller.hasSeeded(QStringLiteral("seed.browser.org.example.Browser.v2")));
    EXPECT_EQ(f.storedProfiles().size(), 1u);

    // With the profile gone, the marker alone is what prevents a second seeding.
    awaitTask(f.store->inner->removeProfile(uuid(1)));
    EXPECT_FALSE(awaitTask(f.controller.seedBrowserStarterIfNeeded(bundle, QStringLiteral("Browser"))));
    EXPECT_TRUE(f.storedProfiles().empty()) << "not seeded again after the user deleted the profile";

    EXPECT_TRUE(awaitTask(f.controller.seedBrowserStarterIfNeeded(QStringLiteral("org.example.browser"), QStringLiteral("b"))))
        << "another letter case is another application";
    EXPECT_EQ(f.controller.profiles().size(), 1u) << "the snapshot is loaded";
    EXPECT_EQ(f.controller.menus().front().name, QStringLiteral("YouTube"));
}

TEST(MenusSeeding, GlobalMainMenuGetsTriggersOnce) {
    Fixture f;
    // The global profile has no default menu: its first listed menu is the main one.
    awaitTask(f.store->inner->addProfile(Profile(uuid(1), QStringLiteral("g"), std::nullopt, std::nullopt, {uuid(2)})));
    awaitTask(f.store->inner->addMenu(Menu(uuid(2), uuid(1), QStringLiteral("main"))));
    // The step works on the loaded snapshot. Before any load an empty one proves nothing, so the
    // marker stays unset and the step can run later.
    EXPECT_FALSE(awaitTask(f.controller.ensureGlobalMainMenuHasTrigger({trigger(1)})))
        << "a snapshot never loaded shows nothing";
    EXPECT_FALSE(f.controller.hasSeeded(MenusController::SeedKey::globalTrigger()));

    awaitTask(f.controller.load());
    f.store->failMenuWrites = true;
    // The failed write leaves the marker unset, which is why the same call can succeed below.
    EXPECT_FALSE(awaitTask(f.controller.ensureGlobalMainMenuHasTrigger({trigger(1)})));
    EXPECT_FALSE(f.controller.hasSeeded(MenusController::SeedKey::globalTrigger()));

    f.store->failMenuWrites = false;
    EXPECT_TRUE(awaitTask(f.controller.ensureGlobalMainMenuHasTrigger({trigger(1)})));
    EXPECT_EQ(f.controller.menu(uuid(2))->triggers, std::vector{trigger(1)});
    EXPECT_TRUE(f.controller.hasSeeded(MenusController::SeedKey::globalTrigger()));
    // The marker is set and the menu has a trigger, so another trigger list changes nothing.
    EXPECT_FALSE(awaitTask(f.controller.ensureGlobalMainMenuHasTrigger({trigger(2)})));
}

// A launch holds the markers while it binds its triggers: they answer at once, reach the disk in one
// write when let go (or when the controller goes first), and once let go each marker is written as set.
TEST(MenusSeeding, HeldMarkersAnswerAtOnceAndReachTheDiskWhenLetGo) {
    const QString bootstrap = MenusController::SeedKey::bootstrap();
    // Within this test the name hides the helper function trigger().
    const QString trigger = MenusController::SeedKey::globalTrigger();
    const QString browser = MenusController::SeedKey::browser(QStringLiteral("firefox"));
    {
        MenusController controller;
        controller.setSeedDefaults(UserDefaults(QStringLiteral("held-marks")));
        controller.holdSeedMarks();
        EXPECT_TRUE(controller.markSeeded(bootstrap));
        EXPECT_TRUE(controller.markSeeded(trigger));
        EXPECT_TRUE(controller.hasSeeded(bootstrap) && controller.hasSeeded(trigger));
        // hasSeeded already says yes while the file does not contain the marker, so the answer
        // comes from memory.
        EXPECT_FALSE(onDisk(controller).contains(bootstrap.toUtf8())) << "held, not written";

        // Writes the held markers together and ends the hold: the marker set next is on disk
        // without another call.
        EXPECT_TRUE(controller.writeSeedMarks());
        EXPECT_TRUE(onDisk(controller).contains(bootstrap.toUtf8()) && onDisk(controller).contains(trigger.toUtf8()));
        EXPECT_TRUE(controller.markSeeded(browser));
        EXPECT_TRUE(onDisk(controller).contains(browser.toUtf8())) << "no longer held";
    }
    const QString app = MenusController::SeedKey::app(QStringLiteral("spotify"));
    // Uses a name of its own, so markers written above cannot satisfy the check. It is declared
    // outside the block because its path is needed after the controller is gone.
    UserDefaults seeds(QStringLiteral("held-marks-gone"));
    {
        MenusController controller;
        controller.setSeedDefaults(seeds);
        controller.holdSeedMarks();
        // No writeSeedMarks follows, which leaves the write to the controller's destruction at the
        // end of the block.
        controller.markSeeded(app);
    }
    QFile file(seeds.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "written as the controller went";
    EXPECT_TRUE(file.readAll().contains(app.toUtf8()));
}
