/*
 * Checks how the live menu store is opened at start-up, and when its file is set aside and
 * replaced. Each test puts the data folder into some state, calls makeLiveContainerRecovering, and
 * compares the returned opening with the files and log lines left behind. Unreadable content and
 * another schema lead to a backup and a new store; a locked store or a folder that cannot be made
 * gives no container and moves nothing. An opening holds its container, so tests let go of it
 * before they touch the files again.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/AppPaths.hpp"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;

namespace {

QString folder() {
    return AppPaths::dataDir();
}

QString file(const QString& name) {
    return folder() + u'/' + name;
}



// The pattern covers the store, its -wal and -shm companions, and names with a time stamp after
// the suffix. The list is sorted by name.
QStringList backupsIn() {
    return QDir(folder()).entryList({QStringLiteral("*.corrupt-backup*")}, QDir::Files, QDir::Name);
}

// A SQLite file that holds another program's table.
void writeForeignDatabase(const QString& path) {
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The handle has to be gone before removeDatabase, hence the inner block.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (body TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

TEST(MenusContainer, AReadableStoreOpensAtOnce) {
    {
        // The first opening creates the store; leaving the block releases it, so the second one
        // meets an existing file as a new launch would.
        const auto opening = MenusController::makeLiveContainerRecovering();
        ASSERT_TRUE(opening.container);
        MenuStore store(opening.container);
        awaitTask(store.addProfile(Profile(QUuid::createUuid(), QStringLiteral("kept"))));
    }
    LogCapture log;
    const auto opening = MenusController::makeLiveContainerRecovering();
    ASSERT_TRUE(opening.container);
    EXPECT_FALSE(opening.recoveredFromCorruption);
    EXPECT_TRUE(backupsIn().isEmpty());
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(awaitTask(MenuStore(opening.container).allProfiles()).size(), 1u);
}

TEST(MenusContainer, AnUnreadableStoreIsSetAsideWithItsCompanionsAndMadeAnew) {
    test::writeFile(file(QStringLiteral("menus.store")), "this is not a database");
    LogCapture log;
    auto opening = MenusController::makeLiveContainerRecovering();
    ASSERT_TRUE(opening.container);
    EXPECT_TRUE(opening.recoveredFromCorruption);
    EXPECT_EQ(backupsIn(), QStringList{QStringLiteral("menus.store.corrupt-backup")}) << "missing companions are skipped";
    // The backup holds the old bytes unchanged, so the user's data can still be examined.
    EXPECT_EQ(test::readFile(file(QStringLiteral("menus.store.corrupt-backup"))), "this is not a database");
    EXPECT_EQ(log.countContaining(QStringLiteral("[Tessarune] menus.store を開けません (")), 1);
    EXPECT_TRUE(awaitTask(MenuStore(opening.container).allProfiles()).empty());
    // Lets go of the new store's container before its file is overwritten below.
    opening = {};

    // A second recovery keeps every earlier backup and names its own set with one time stamp.
    test::writeFile(file(QStringLiteral("menus.store")), "damaged again");
    test::writeFile(file(QStringLiteral("menus.store-wal")), "wal");
    test::writeFile(file(QStringLiteral("menus.store-shm")), "shm");
    opening = MenusController::makeLiveContainerRecovering();
    ASSERT_TRUE(opening.container);
    EXPECT_EQ(test::readFile(file(QStringLiteral("menus.store.corrupt-backup"))), "this is not a database");
    const QStringList backups = backupsIn();
    // One backup from the first recovery and three from the second (store, -wal, -shm) make four;
    // opening.backups names just the three of its own run.
    ASSERT_EQ(backups.size(), 4) << backups.join(u' ').toStdString() << " / " << opening.backups.join(u' ').toStdString() << " / " << opening.failure.toStdString();
    ASSERT_EQ(opening.backups.size(), 3);
    // section(..., 1) returns what follows the suffix, which is the stamp. It is not empty,
    // because the plain name is taken by the first backup. Any of the three entries would do, as
    // they share one stamp.
    const QString stamp = opening.backups.last().section(QStringLiteral(".corrupt-backup"), 1);
    EXPECT_FALSE(stamp.isEmpty());
    EXPECT_EQ(test::readFile(file(QStringLiteral("menus.store.corrupt-backup") + stamp)), "damaged again");
    EXPECT_EQ(test::readFile(file(QStringLiteral("menus.store-wal.corrupt-backup") + stamp)), "wal");
    EXPECT_EQ(test::readFile(file(QStringLiteral("menus.store-shm.corrupt-backup") + stamp)), "shm");
}

TEST(MenusContainer, AStoreOfAnotherSchemaIsSetAside) {
    writeForeignDatabase(file(QStringLiteral("menus.store")));
    // The file is a valid SQLite database, so here it is the schema and not damage that leads to
    // the recovery.
    const auto opening = MenusController::makeLiveContainerRecovering();
    ASSERT_TRUE(opening.container);
    EXPECT_TRUE(opening.recoveredFromCorruption);
    EXPECT_TRUE(backupsIn().contains(QStringLiteral("menus.store.corrupt-backup")));
}

TEST(MenusContainer, AFolderThatCannotBeMadeIsReportedAndNothingMoves) {
    const QString blocker = test::TemporaryXdgFolders::root() + QStringLiteral("/blocked");
    test::writeFile(blocker, "a file where the data folder belongs");
    // The data folder would have to lie below a plain file, so it cannot be created whatever the
    // permissions are.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    LogCapture log;
    const auto opening = MenusController::makeLiveContainerRecovering();
    EXPECT_FALSE(opening.container);
    EXPECT_FALSE(opening.recoveredFromCorruption);
    EXPECT_FALSE(opening.failure.isEmpty());
    EXPECT_EQ(log.countContaining(QStringLiteral("menus.store cannot be opened")), 1);
    // The recovery notice must be absent: a failure of the folder says nothing about the store's
    // content.
    EXPECT_EQ(log.countContaining(QStringLiteral("退避して作り直します")), 0);
}

TEST(MenusContainer, ABusyStoreIsReportedNotRecovered) {
    { MenusController::makeLiveContainerRecovering(); }
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(file(QStringLiteral("menus.store")));
    ASSERT_TRUE(holder.open());
    {
        QSqlQuery query(holder);
        // In write-ahead mode BEGIN EXCLUSIVE alone still lets readers in; the exclusive locking
        // mode, set before the transaction, shuts them out as well.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const auto opening = MenusController::makeLiveContainerRecovering();
        EXPECT_FALSE(opening.container);
        EXPECT_FALSE(opening.recoveredFromCorruption);
        EXPECT_TRUE(backupsIn().isEmpty());
        query.exec(QStringLiteral("ROLLBACK"));
    }
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    // Once the lock is gone the same call succeeds, so being busy is a passing state and must not
    // cost the user the store.
    EXPECT_TRUE(MenusController::makeLiveContainerRecovering().container) << "the store is still there";
}
