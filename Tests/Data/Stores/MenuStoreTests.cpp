/*
 * Checks a menu store's reads, writes and clean-up through its public operations, with awaitTask
 * turning each asynchronous result into a value or an exception. Tests of plain behaviour use an
 * in-memory store. Those that need a second connection, a reopening or a damaged file put the
 * store on disk under the test's temporary root, where a raw SQLite connection or a
 * DatabaseContext can reach the same data. The lock tests follow one order: fill the store, take
 * the write lock from outside, try the write, let go of the lock and its connection, then read
 * back what was kept.
 */
#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Stores/MenuModel.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UuidText.hpp"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

// Pads n to twelve decimal digits, so uuid(10) ends in 000000000010 and equal numbers give equal
// ids. This lets a test name a record again without keeping its id.
QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The item id is 500 + n, so opener(1, x) has uuid(501). texter draws from the same range, so
// items within one menu need different n. Everything follows from the arguments, which lets a test
// rebuild an item later and compare it with the stored one.
MenuItem opener(int n, const QUuid& target) {
    return MenuItem(uuid(500 + n), QStringLiteral("open %1").arg(n), QStringLiteral("arrow"), Action::openMenu(target), n);
}

MenuItem texter(int n) {
    return MenuItem(uuid(500 + n), QStringLiteral("text %1").arg(n), QStringLiteral("t"), Action::text(QStringLiteral("x")), n);
}

// Keeps the order of the input, so comparing the result also checks how the store sorted its
// profiles.
std::vector<QString> namesOf(const std::vector<Profile>& profiles) {
    std::vector<QString> names;
    for (const auto& p : profiles) {
        names.push_back(p.name);
    }
    return names;
}

// One fixed path per temporary root: the store's container and the raw SQLite connections of the
// lock tests must meet at the same file.
QString storePath() {
    return test::TemporaryXdgFolders::root() + QStringLiteral("/menus.store");
}

// Each call opens the same file again, so a store made from a second call sees what an earlier one
// saved.
std::shared_ptr<const DatabaseContainer> fileContainer() {
    return DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath()));
}

} // namespace

TEST(MenuStore, AddDoublesAsUpdateAndUpdateInserts) {
    auto store = MenuStore::inMemory();
    awaitTask(store->addProfile(Profile(uuid(1), QStringLiteral("first"))));
    awaitTask(store->addProfile(Profile(uuid(1), QStringLiteral("second"))));
    awaitTask(store->updateProfile(Profile(uuid(2), QStringLiteral("new"))));
    // Two records remain after three writes, because the second add replaced the name under
    // uuid(1). "new" comes first by name, though it was written last.
    EXPECT_EQ(namesOf(awaitTask(store->allProfiles())), (std::vector{QStringLiteral("new"), QStringLiteral("second")}));

    awaitTask(store->updateMenu(Menu(uuid(10), uuid(1), QStringLiteral("m"))));
    EXPECT_TRUE(awaitTask(store->menu(uuid(10))).has_value());
    // An unknown id is an ordinary answer, an empty optional or an empty list, and not a
    // DatabaseError.
    EXPECT_EQ(awaitTask(store->menu(uuid(11))), std::nullopt);
    EXPECT_EQ(awaitTask(store->profile(uuid(3))), std::nullopt);
    EXPECT_TRUE(awaitTask(store->menusFor(uuid(2))).empty());
}

TEST(MenuStore, ListsAreInFileNameOrder) {
    auto store = MenuStore::inMemory();
    int n = 0;
    // Inserted out of order on purpose, so that neither insertion order nor id order (1 to 5, 101
    // to 105) can pass for the expected one.
    for (const char* name : {"Profile 10", "beta", "Profile 2", "Alpha", "alpha"}) {
        awaitTask(store->addProfile(Profile(uuid(++n), QString::fromLatin1(name))));
        awaitTask(store->addMenu(Menu(uuid(100 + n), uuid(1), QString::fromLatin1(name))));
    }
    // Digits compare as numbers, so 2 comes before 10, where a character comparison would put
    // "Profile 10" first. Case does not separate the names from "beta", and between the two
    // spellings of alpha the lower-case one leads.
    const std::vector<QString> expected{QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                                        QStringLiteral("Profile 2"), QStringLiteral("Profile 10")};
    EXPECT_EQ(namesOf(awaitTask(store->allProfiles())), expected);
    std::vector<QString> menuNames;
    for (const Menu& m : awaitTask(store->menusFor(uuid(1)))) {
        menuNames.push_back(m.name);
    }
    EXPECT_EQ(menuNames, expected);
}

TEST(MenuStore, ProfileForBundleIDTakesTheLowestIdText) {
    auto store = MenuStore::inMemory();
    // The letter cases are chosen to tell two comparisons apart. As typed, "F" sorts before "a" in
    // ASCII and would win; QUuid writes its text in lower case, where "a" comes before "f". The
    // high id is also added first, so taking the earliest record would fail too.
    const QUuid high(QStringLiteral("F0000000-0000-0000-0000-000000000000"));
    const QUuid low(QStringLiteral("a0000000-0000-0000-0000-000000000000"));
    awaitTask(store->addProfile(Profile(high, QStringLiteral("high"), QStringLiteral("org.example.App"))));
    awaitTask(store->addProfile(Profile(low, QStringLiteral("low"), QStringLiteral("org.example.App"))));
    awaitTask(store->addProfile(Profile(uuid(3), QStringLiteral("global"))));
    EXPECT_EQ(awaitTask(store->profileForBundleID(QStringLiteral("org.example.App")))->id(), low);
    // No bundle ID asks for the profile that has none. It does not mean "any profile", and the two
    // application profiles are passed over.
    EXPECT_EQ(awaitTask(store->profileForBundleID(std::nullopt))->name, QStringLiteral("global"));
    // The match is exact to the letter case, and a miss does not fall back to the global profile.
    EXPECT_EQ(awaitTask(store->profileForBundleID(QStringLiteral("org.example.app"))), std::nullopt);
}

TEST(MenuStore, RemoveMenuCleansEveryReferenceAndRewritesOnlyWhatChanged) {
    auto container = fileContainer();
    MenuStore store(container);
    const QUuid removed = uuid(10);
    // Menu A mixes items that must stay (0 and 2) with items that must go (1 and 3), so removal
    // has to work in the middle and at the end of the list. Menu C belongs to another profile and
    // holds nothing but a reference to the removed menu.
    awaitTask(store.addMenus({Menu(removed, uuid(1), QStringLiteral("removed")),
                              Menu(uuid(11), uuid(1), QStringLiteral("A"), MenuType::pie, std::nullopt,
                                   {texter(0), opener(1, removed), opener(2, uuid(12)), opener(3, removed)}),
                              Menu(uuid(12), uuid(1), QStringLiteral("B")),
                              Menu(uuid(13), uuid(2), QStringLiteral("C"), MenuType::pie, std::nullopt, {opener(4, removed)})}));
    // Three outcomes for a profile: P1 loses its default but has menus left, P2 loses its sole
    // menu, and P3 does not name the removed menu.
    awaitTask(store.addProfiles({Profile(uuid(1), QStringLiteral("P1"), std::nullopt, std::nullopt, {removed, uuid(11), uuid(12)}, removed),
                                 Profile(uuid(2), QStringLiteral("P2"), QStringLiteral("x"), std::nullopt, {removed}, removed),
                                 Profile(uuid(3), QStringLiteral("P3"), QStringLiteral("y"), std::nullopt, {uuid(11)}, uuid(11))}));
    // A record that does not name the removed menu keeps even its unreadable parts: it is not rewritten.
    {
        // Works on the store's own container but past its model conversion, since a Menu value has
        // no way to carry unreadable trigger bytes. The row keeps the id of menu B, so it replaces
        // that record.
        DatabaseContext raw(container);
        MenuModel damaged = MenuModel::make(Menu(uuid(12), uuid(1), QStringLiteral("B")));
        damaged.triggersData = "damaged";
        raw.insertOrUpdate(QString::fromLatin1(MenuModel::entityName), damaged.row());
        raw.save();
    }

    awaitTask(store.removeMenu(removed));
    EXPECT_EQ(awaitTask(store.menu(removed)), std::nullopt);
    const Menu a = *awaitTask(store.menu(uuid(11)));
    // Of the items 0, 1, 2 and 3, those numbered 1 and 3 opened the removed menu. The two that
    // remain equal freshly built ones with their old arguments, so the others are left as they
    // were.
    ASSERT_EQ(a.items.size(), 2u);
    EXPECT_EQ(a.items[0], texter(0));
    EXPECT_EQ(a.items[1], opener(2, uuid(12)));
    // References are cleaned across profiles, and a menu left without items still exists.
    EXPECT_TRUE(awaitTask(store.menu(uuid(13)))->items.empty());

    const Profile p1 = *awaitTask(store.profile(uuid(1)));
    EXPECT_EQ(p1.menuIDs, (std::vector{uuid(11), uuid(12)}));
    // The default moves to the first menu still listed: {10, 11, 12} becomes {11, 12}, so 11 takes
    // over. With an empty list, as in P2, the default becomes empty as well.
    EXPECT_EQ(p1.defaultMenuID, uuid(11));
    const Profile p2 = *awaitTask(store.profile(uuid(2)));
    EXPECT_TRUE(p2.menuIDs.empty());
    EXPECT_EQ(p2.defaultMenuID, std::nullopt);
    EXPECT_EQ(awaitTask(store.profile(uuid(3)))->menuIDs, std::vector{uuid(11)});

    // Reads the column's bytes directly; a Menu read through the store would not show whether they
    // had been replaced.
    DatabaseContext raw(container);
    const auto rows = raw.fetch({QString::fromLatin1(MenuModel::entityName),
                                 DatabaseCondition{QStringLiteral("id"), uuidText(uuid(12))}, {}, std::nullopt});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("triggersData")).toByteArray(), "damaged");

    // Removing what is not there counts as done, so callers need not look first.
    EXPECT_NO_THROW(awaitTask(store.removeMenu(uuid(99))));
    EXPECT_NO_THROW(awaitTask(store.removeProfile(uuid(99))));
}

TEST(MenuStore, RemoveProfileGoesByTheMenusOwnProfileID) {
    auto store = MenuStore::inMemory();
    // The list in the profile and the owner in the menu disagree here in both directions: uuid(21)
    // is listed by P1 but owned by P2, and uuid(20) is owned by P1 but not listed. Only the owner
    // decides what goes with the profile.
    awaitTask(store->addProfiles({Profile(uuid(1), QStringLiteral("P1"), std::nullopt, std::nullopt, {uuid(21)}),
                                  Profile(uuid(2), QStringLiteral("P2"), QStringLiteral("x"))}));
    awaitTask(store->addMenus({Menu(uuid(20), uuid(1), QStringLiteral("unlisted but owned")),
                               Menu(uuid(21), uuid(2), QStringLiteral("listed but not owned"))}));
    awaitTask(store->removeProfile(uuid(1)));
    EXPECT_EQ(awaitTask(store->profile(uuid(1))), std::nullopt);
    EXPECT_EQ(awaitTask(store->menu(uuid(20))), std::nullopt);
    EXPECT_TRUE(awaitTask(store->menu(uuid(21))).has_value());
}

TEST(MenuStore, FailedWriteLeavesNothingBehindForALaterSave) {
    // Needs a file, as a separate SQLite connection has to be able to lock the same database.
    MenuStore store(fileContainer());
    awaitTask(store.addMenus({Menu(uuid(10), uuid(1), QStringLiteral("target")),
                              Menu(uuid(11), uuid(1), QStringLiteral("A"), MenuType::pie, std::nullopt, {opener(1, uuid(10))})}));

    // Another connection holds the write lock, so the removal's save fails (after the busy wait).
    QSqlDatabase blocker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blocker"));
    blocker.setDatabaseName(storePath());
    ASSERT_TRUE(blocker.open());
    {
        // The query lives in its own block so that it is gone before the connection is closed and
        // removed.
        QSqlQuery lock(blocker);
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write
        // statement.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        EXPECT_THROW(awaitTask(store.removeMenu(uuid(10))), DatabaseError);
        lock.exec(QStringLiteral("ROLLBACK"));
    }
    blocker.close();
    // The variable itself counts as a user of the connection; it is emptied first because
    // removeDatabase expects no handle to be left.
    blocker = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("blocker"));

    // This save succeeds, and would carry along changes still pending from the failed removal.
    // Both halves are then checked: the menu itself and the item in menu A that opens it.
    awaitTask(store.addMenu(Menu(uuid(12), uuid(1), QStringLiteral("later"))));
    EXPECT_TRUE(awaitTask(store.menu(uuid(10))).has_value()) << "the failed removal is not saved by a later write";
    EXPECT_EQ(awaitTask(store.menu(uuid(11)))->items.size(), 1u);
}

// A write waits for another program's hold on the file as long as it was told, not the usual busy
// time: refused (as held elsewhere) once a short wait is over, stored when the hold ends within a
// long one. A deadline (the quit's) cuts a long wait short.
TEST(MenuStore, AWriteWaitsForAHeldFileAsLongAsItWasTold) {
    // An empty releasedAfter means that the lock is held until the write has given up; an empty
    // deadline leaves the wait as the sole limit.
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        std::optional<std::chrono::milliseconds> releasedAfter;
        std::optional<std::chrono::milliseconds> deadline = std::nullopt;
    };
    int n = 0;
    for (const Case& c : {Case{"a short wait: refused", std::chrono::milliseconds(300), std::nullopt},
                          Case{"a long wait: stored once the hold ends", std::chrono::milliseconds(4000), std::chrono::milliseconds(600)},
                          Case{"a long wait past the deadline: refused by then", std::chrono::milliseconds(30000), std::nullopt,
                               std::chrono::milliseconds(300)}}) {
        SCOPED_TRACE(c.name);
        // All cases share one file. Adding uuid(10) again replaces the record, so the name is back
        // to "before" even after the case that stored "after".
        MenuStore store(fileContainer());
        awaitTask(store.addMenu(Menu(uuid(10), uuid(1), QStringLiteral("before"))));
        const QString name = QStringLiteral("holder") + QString::number(++n);
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(storePath());
            ASSERT_TRUE(holder.open());
            QSqlQuery lock(holder);
            ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            if (c.releasedAfter) {
                // The timer fires from this thread's event loop, so the lock is released while
                // awaitTask is waiting. That also keeps the rollback on the thread that opened the
                // connection, as Qt's SQL classes require. The query is captured by reference and
                // must outlive the timer.
                QTimer::singleShot(*c.releasedAfter, [&lock] { lock.exec(QStringLiteral("ROLLBACK")); });
            }
            store.setWriteBusyWait(c.wait);
            if (c.deadline) {
                store.setWaitDeadline(QDeadlineTimer(*c.deadline));
            }
            QElapsedTimer elapsed;
            elapsed.start();
            // Stays false on success too, so it tells a refused write from a stored one; the name
            // read at the end confirms which it was.
            bool heldElsewhere = false;
            try {
                awaitTask(store.updateMenu(Menu(uuid(10), uuid(1), QStringLiteral("after"))));
            } catch (const DatabaseError& error) {
                heldElsewhere = error.heldElsewhere();
            }
            const qint64 took = elapsed.elapsed();
            EXPECT_EQ(heldElsewhere, !c.releasedAfter);
            if (!c.releasedAfter) {
                // The shorter of wait and deadline counts. Both refused cases come to 300 ms, so
                // 250 ms is the least accepted: min(300, 300) - 50 and min(30000, 300) - 50. The
                // 50 ms allow for coarse timing.
                EXPECT_GE(took, std::min(c.wait, c.deadline.value_or(c.wait)).count() - 50);
                EXPECT_LT(took, 3000) << "not the usual busy time";
            } else {
                // The write cannot finish before the lock is released at 600 ms; 550 ms or more is
                // accepted.
                EXPECT_GE(took, c.releasedAfter->count() - 50);
            }
            // Ends the hold in the cases without a timer. Where the timer has already rolled back
            // there is no transaction left, and the result is ignored.
            lock.exec(QStringLiteral("ROLLBACK"));
            lock = QSqlQuery();
        }
        QSqlDatabase::removeDatabase(name);
        EXPECT_EQ(awaitTask(store.menu(uuid(10)))->name, c.releasedAfter ? QStringLiteral("after") : QStringLiteral("before"));
    }
}

// A leading U+FEFF is a character of the text like any other: it survives the store's columns and
// its JSON, in names, titles and action texts, alone or before other text.
TEST(MenuStore, TextsKeepALeadingByteOrderMark) {
    const QString bom(QChar(0xFEFF));
    {
        // The block closes this store before the next one opens, so the texts compared below come
        // from the file.
        MenuStore store(fileContainer());
        awaitTask(store.addProfile(Profile(uuid(1), bom + QStringLiteral("Editor"), bom + QStringLiteral("org.example.Editor"))));
        Menu menu(uuid(10), uuid(1), bom);
        // The doubled mark catches a reader that drops just one: a single mark would still be
        // left, and the title would differ.
        menu.items = {MenuItem(uuid(20), bom + bom + QStringLiteral("Title"), QStringLiteral("t"), Action::text(bom), 0),
                      MenuItem(uuid(21), bom, QStringLiteral("t"), Action::urlOpen(bom), 1)};
        awaitTask(store.updateMenu(menu));
    }
    MenuStore reopened(fileContainer());
    const std::vector<Profile> profiles = awaitTask(reopened.allProfiles());
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].name, bom + QStringLiteral("Editor"));
    EXPECT_EQ(profiles[0].appBundleID, bom + QStringLiteral("org.example.Editor"));
    const std::optional<Menu> menu = awaitTask(reopened.menu(uuid(10)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->name, bom);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[0].title, bom + bom + QStringLiteral("Title"));
    EXPECT_EQ(menu->items[0].action, Action::text(bom));
    EXPECT_EQ(menu->items[1].action, Action::urlOpen(bom)) << "accepted when built, so read back";
}

// Opening ahead is only a head start: what it finds wrong is reported by the first operation.
TEST(MenuStore, AStoreOpenedAheadReportsAFailedOpeningAtItsFirstOperation) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/prepared.store");
    const auto container = DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(path));
    {
        MenuStore store(container);
        store.prepare();
        awaitTask(store.addProfile(Profile(uuid(1), QStringLiteral("Kept"), std::nullopt)));
        EXPECT_EQ(namesOf(awaitTask(store.allProfiles())), std::vector<QString>{QStringLiteral("Kept")});
    }
    // The write-ahead log and its index go too, or SQLite could bring leftover pages into the file
    // written next.
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile::remove(file);
    }
    // The bytes lack the header that every SQLite database starts with, so the file is refused
    // when read.
    test::writeFile(path, QByteArray(4096, 'x'));
    MenuStore damaged(container);
    // Stands outside the expectation: prepare must not throw here, and the error arrives with
    // allProfiles. The container was opened while the file did not yet exist, so it is the store
    // that meets the damage.
    damaged.prepare();
    EXPECT_THROW(awaitTask(damaged.allProfiles()), DatabaseError);
}
