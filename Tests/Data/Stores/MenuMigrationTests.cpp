/*
 * Checks how boards become profiles and menus, first as a conversion and then as a step that is
 * done once. MenuMigration::migrate turns boards and triggers into a result without any store, and
 * a counting id provider makes its new ids predictable. MenusController::migrateIfNeeded wraps
 * this: it looks at the stored profiles and the boards, writes profiles together with their menus,
 * and sets a marker in the seed defaults. The marker may be set only after a full write or once it
 * is certain that nothing needs migrating; after a failure it stays unset, so that the next call
 * tries again.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "ScriptableBoardStore.hpp"
#include "ScriptableMenuStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

using namespace tessarune;
using test::awaitTask;

namespace {

// Writes n in decimal, padded to twelve digits, as the last group: uuid(702) ends in 000000000702.
QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The counter sits behind a shared pointer, so copies of the returned function go on counting
// together and never repeat an id. The first id is uuid(1).
MenusController::IDProvider counting() {
    auto next = std::make_shared<int>(0);
    return [next] { return uuid(++*next); };
}

// Item ids start at 700 and trigger ids at 900, well clear of the small numbers counting() hands
// out, so an id tells whether it was kept or newly made. The label display is set so that a test
// can see the migration drop it.
MenuItem boardItem(int n, Action action, int64_t order = 0) {
    return MenuItem(uuid(700 + n), QStringLiteral("item %1").arg(n), QStringLiteral("s"), std::move(action), order,
                    QStringLiteral("k%1").arg(n), RingAppearance::LabelDisplay::textOnly);
}

// The board's own id is random, since no expected result refers to it.
Board board(const char* name, std::optional<QString> app, std::vector<MenuItem> items) {
    return Board(QUuid::createUuid(), QString::fromLatin1(name), std::move(app), LurelIcon::emoji(QStringLiteral("★")),
                 std::move(items), QStringLiteral("hint"));
}

Trigger trigger(int n) {
    return Trigger(uuid(900 + n), TriggerKind::mouse(n, 0), OperationMode::releaseOrClick);
}

std::vector<int64_t> orders(const Menu& menu) {
    std::vector<int64_t> out;
    for (const auto& item : menu.items) {
        out.push_back(item.order);
    }
    return out;
}

} // namespace

TEST(MenuMigration, GlobalBoardSplitsLaunchersIntoAnAppsList) {
    // Items 1 and 3 launch apps and move to the Apps list; 2 and 4 stay in the main menu, behind a
    // new entry item that opens the list.
    const Board global = board("Global", std::nullopt,
                               {boardItem(1, Action::appLaunch(QStringLiteral("a"))), boardItem(2, Action::keystroke(KeyCombo(8, 0))),
                                boardItem(3, Action::appLaunch(QStringLiteral("b"))), boardItem(4, Action::text(QStringLiteral("t")))});
    // The order values 5, 2, 9 disagree with the array on purpose. Sorting by them would put item
    // 6 first.
    const Board app = board("App", QStringLiteral("org.example.App"),
                            {boardItem(5, Action::text(QStringLiteral("x")), 5), boardItem(6, Action::text(QStringLiteral("y")), 2),
                             boardItem(7, Action::text(QStringLiteral("z")), 9)});
    const MigrationResult result = MenuMigration::migrate({global, app}, {trigger(1)}, counting());
    ASSERT_EQ(result.profiles.size(), 2u);
    ASSERT_EQ(result.menus.size(), 3u);

    // New ids are drawn in a fixed sequence: profile 1, main menu 2, apps menu 3, entry item 4,
    // then profile 5 and menu 6 for the second board. Moved items keep their own ids. Drawing ids
    // in another sequence breaks these numbers without the result being wrong in itself.
    const Profile& g = result.profiles[0];
    EXPECT_EQ(g.id(), uuid(1));
    EXPECT_EQ(g.appBundleID, std::nullopt);
    EXPECT_EQ(g.menuIDs, (std::vector{uuid(2), uuid(3)}));
    EXPECT_EQ(g.defaultMenuID, uuid(2));
    const Menu& main = result.menus[0];
    EXPECT_EQ(main.name, QStringLiteral("Main Menu"));
    EXPECT_EQ(main.triggers, std::vector{trigger(1)});
    ASSERT_EQ(main.items.size(), 3u);
    EXPECT_EQ(main.items[0].id(), uuid(4));
    EXPECT_EQ(main.items[0].title, QStringLiteral("Apps"));
    EXPECT_EQ(main.items[0].action, Action::openMenu(uuid(3)));
    EXPECT_EQ(main.items[1].id(), uuid(702));
    EXPECT_EQ(main.items[2].id(), uuid(704));
    EXPECT_EQ(orders(main), (std::vector<int64_t>{0, 1, 2}));
    const Menu& apps = result.menus[1];
    EXPECT_EQ(apps.type, MenuType::list);
    EXPECT_EQ(apps.items[0].id(), uuid(701));
    EXPECT_EQ(orders(apps), (std::vector<int64_t>{0, 1}));

    const Profile& a = result.profiles[1];
    EXPECT_EQ(a.id(), uuid(5));
    EXPECT_EQ(a.icon, LurelIcon::emoji(QStringLiteral("★")));
    const Menu& appMenu = result.menus[2];
    EXPECT_EQ(appMenu.id(), uuid(6));
    EXPECT_EQ(orders(appMenu), (std::vector<int64_t>{0, 1, 2})) << "array order, renumbered";
    EXPECT_EQ(appMenu.items[0].labelDisplay, std::nullopt);
    // The key k5 at index 0 shows that the array position decides, not the old order value.
    EXPECT_EQ(appMenu.items[0].selectionKey, QStringLiteral("k5"));
    // The triggers passed in go to the global main menu only.
    EXPECT_TRUE(appMenu.triggers.empty());
}

TEST(MenuMigration, EmptyAndLongBoards) {
    std::vector<MenuItem> fourteen;
    for (int i = 0; i < 14; ++i) {
        fourteen.push_back(boardItem(i, Action::text(QStringLiteral("t"))));
    }
    const MigrationResult result = MenuMigration::migrate(
        {board("G1", std::nullopt, {}), board("G2", std::nullopt, {}), board("Long", QStringLiteral("x"), fourteen)}, {});
    ASSERT_EQ(result.profiles.size(), 3u);
    // Each of the two global boards gives a main menu and an Apps list, even when empty, and the
    // app's board gives one menu: 2 + 2 + 1 = 5. Index 4 is therefore the long board, whose
    // fourteen items stay in one menu with orders 0 to 13.
    ASSERT_EQ(result.menus.size(), 5u);
    EXPECT_EQ(result.menus[0].items.size(), 1u) << "the entry item alone";
    EXPECT_TRUE(result.menus[1].items.empty());
    EXPECT_EQ(result.menus[4].items.back().order, 13);

    // Without a hotkey of the user's the first trigger falls back to a built-in combination; a
    // given one takes its place. The mouse trigger comes second.
    const auto defaults = MenuMigration::defaultGlobalMainMenuTriggers(std::nullopt);
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].kind(), TriggerKind::hotkey(KeyCombo(49, 0x120000)));
    EXPECT_EQ(defaults[1].kind(), TriggerKind::mouse(2, 0));
    EXPECT_EQ(MenuMigration::defaultGlobalMainMenuTriggers(KeyCombo(0, 0x100000))[0].kind(),
              TriggerKind::hotkey(KeyCombo(0, 0x100000)));
}

namespace {

// The controller works on the scriptable menu store, whose failures a test can switch on. The
// random suite name keeps the marker of one fixture from being seen by another.
struct Fixture {
    std::shared_ptr<test::ScriptableMenuStore> menus = std::make_shared<test::ScriptableMenuStore>();
    test::ScriptableBoardStore boards;
    MenusController controller;

    Fixture() {
        controller.setup(menus);
        controller.setSeedDefaults(UserDefaults(QUuid::createUuid().toString(QUuid::WithoutBraces))); // one suite each
        boards.stored = {board("Global", std::nullopt, {boardItem(1, Action::appLaunch(QStringLiteral("a")))}),
                         board("App", QStringLiteral("org.example.App"), {})};
    }
    bool migrate() { return awaitTask(controller.migrateIfNeeded(boards, {trigger(1)})); }
    bool marked() const { return controller.hasSeeded(MenusController::SeedKey::bootstrap()); }
};

} // namespace

TEST(MenusMigration, MigratesOnceAndLoadsTheSnapshot) {
    Fixture f;
    EXPECT_TRUE(f.migrate());
    EXPECT_TRUE(f.marked());
    EXPECT_EQ(f.controller.profiles().size(), 2u);
    // The global board gives a main menu and an Apps list, the empty app board one menu.
    EXPECT_EQ(f.controller.menus().size(), 3u);
    EXPECT_TRUE(f.boards.stored.size() == 2u && f.boards.writes() == 0) << "the boards are only read";

    // The record of calls is emptied so that only reads of the second run would show up.
    f.boards.calls.clear();
    EXPECT_FALSE(f.migrate());
    EXPECT_TRUE(f.boards.calls.isEmpty()) << "marker set: the boards are not read again";
    EXPECT_EQ(f.controller.profiles().size(), 2u);
}

TEST(MenusMigration, NothingToMigrateSetsTheMarker) {
    Fixture f;
    // The profile goes into the inner store before the controller runs. One stored profile is
    // enough to leave the boards alone: the count stays 1 although two boards are waiting.
    awaitTask(f.menus->inner->addProfile(Profile(uuid(1), QStringLiteral("existing"))));
    EXPECT_FALSE(f.migrate());
    EXPECT_TRUE(f.marked());
    EXPECT_EQ(f.controller.profiles().size(), 1u);

    Fixture empty;
    empty.boards.stored.clear();
    EXPECT_FALSE(empty.migrate());
    EXPECT_TRUE(empty.marked()) << "a confirmed empty board store";
}

TEST(MenusMigration, UnreadableStoresAndFailedWritesLeaveTheMarkerUnset) {
    LogCapture log;
    Fixture unreadableBoards;
    unreadableBoards.boards.failReads = true;
    EXPECT_FALSE(unreadableBoards.migrate());
    EXPECT_FALSE(unreadableBoards.marked());
    EXPECT_EQ(log.countContaining(QStringLiteral("the boards cannot be read")), 1);

    // The boards are asked beside the profiles, but count for nothing while the profiles are unknown.
    Fixture unreadableProfiles;
    // Both reads fail here, and one log covers both fixtures. The count staying at 1 shows that
    // the boards' failure is not reported a second time.
    unreadableProfiles.menus->failProfileReads = true;
    unreadableProfiles.boards.failReads = true;
    EXPECT_FALSE(unreadableProfiles.migrate());
    EXPECT_FALSE(unreadableProfiles.marked());
    EXPECT_EQ(unreadableProfiles.menus->count("addProfilesAndMenus"), 0);
    EXPECT_EQ(log.countContaining(QStringLiteral("the boards cannot be read")), 1) << "only the first store's";

    Fixture failedWrite;
    failedWrite.menus->failMenuWrites = true;
    EXPECT_FALSE(failedWrite.migrate());
    EXPECT_EQ(failedWrite.controller.lastWriteError(), QStringLiteral("保存に失敗しました（移行 Profile）"));
    EXPECT_FALSE(failedWrite.marked());
    // Because the marker was left unset, the same fixture can simply run the migration again once
    // writes succeed.
    failedWrite.menus->failMenuWrites = false;
    EXPECT_TRUE(failedWrite.migrate()) << "tried again";
}

namespace {

// Makes SQLite refuse every new menu row of the store file, as a failure (or a kill) after the
// profiles were written would leave things.
void refuseMenuRows(const QString& path, bool refuse) {
    // Qt wants each database and query object of a connection gone before removeDatabase, which is
    // why they live in an inner block. The trigger is part of the database file, so it also holds
    // for connections the store opens later. A failed ASSERT leaves only this function, not the
    // calling test.
    const QString name = QStringLiteral("refuse-menus");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MenuModel "
                                                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                      : QStringLiteral("DROP TRIGGER refuse")))
            << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TEST(MenusMigration, AProfileIsNeverStoredWithoutItsMenus) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("menus.store"));
    // Opens the same file as a new store each time, as a fresh launch would, so that nothing is
    // answered from an earlier store's memory.
    const auto open = [&] {
        return std::make_shared<MenuStore>(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(path)));
    };
    // The MenuModel table must exist before a trigger can be put on it.
    awaitTask(open()->allProfiles()); // makes the file
    refuseMenuRows(path, true);
    // Only the boards and the marker's suite of this fixture are used; the menus go to the file
    // store.
    Fixture f;
    // One launch is a new controller on a newly opened store. Just the boards and the seed
    // defaults carry over, so the second launch finds the marker as the first one left it.
    const auto launch = [&] {
        MenusController controller;
        controller.setup(open());
        controller.setSeedDefaults(f.controller.seedDefaults());
        const bool migrated = awaitTask(controller.migrateIfNeeded(f.boards, {trigger(1)}));
        return std::tuple(migrated, controller.profiles().size(), controller.menus().size());
    };
    EXPECT_EQ(launch(), std::tuple(false, size_t(0), size_t(0)));
    EXPECT_TRUE(awaitTask(open()->allProfiles()).empty()) << "opened afresh: no profile without its menus";
    EXPECT_FALSE(f.marked());

    refuseMenuRows(path, false);
    EXPECT_EQ(launch(), std::tuple(true, size_t(2), size_t(3))) << "the next launch migrates in full";
    EXPECT_TRUE(f.marked());
}

TEST(MenusMigration, WithoutStoreNothingHappens) {
    // setup() is never called, so there is no store to migrate into. The marker has to stay unset,
    // or a later start with a store would skip the migration.
    MenusController controller;
    controller.setSeedDefaults(UserDefaults(QStringLiteral("migration-test")));
    test::ScriptableBoardStore boards;
    EXPECT_FALSE(awaitTask(controller.migrateIfNeeded(boards, {})));
    EXPECT_FALSE(controller.hasSeeded(MenusController::SeedKey::bootstrap()));
    EXPECT_TRUE(boards.calls.isEmpty());
}
