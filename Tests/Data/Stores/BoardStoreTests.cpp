/*
 * Exercises the SQLite-backed board store in memory and on a file: writing by id, listing, lookup
 * by application, unreadable records, failed writes, queued work and locations that cannot be
 * opened. The file tests open further containers or a raw connection on the same path to see or
 * change what reached the disk. The rollback test ends with a controller on top of the store, to
 * see how a failed write shows there.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Database/BoardModel.hpp"
#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/BoardFixtures.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UuidText.hpp"
#include "Utilities/JsonReader.hpp"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace tessarune;
using test::awaitTask;
using test::makeBoard;

namespace {

QString storePath() {
    return test::TemporaryXdgFolders::root() + QStringLiteral("/boards.store");
}

// Each call opens its own container on the same path, so a second call reads what the first one
// saved.
std::shared_ptr<BoardStore> fileStore() {
    return std::make_shared<BoardStore>(
        DatabaseContainer::open(BoardModel::schema(), DatabaseConfiguration::file(storePath())));
}

QStringList names(const std::vector<Board>& boards) {
    QStringList out;
    for (const auto& board : boards) {
        out << board.name;
    }
    return out;
}

// Statements run on the file as another program would.
void rawExec(const QString& sql) {
    {
        // The connection and query must be gone before removeDatabase, as Qt warns about a
        // connection still in use; the inner block ends their lives first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// A board whose name is "refused" cannot be inserted; updates still work.
void refuseInsertsNamedRefused() {
    // The trigger looks at inserts alone, so saving a new board fails while updating a stored one
    // succeeds. The table must exist already, so open a store first.
    rawExec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BoardModel WHEN NEW.name = 'refused' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END"));
}

} // namespace

TEST(BoardStore, UpsertsByIdListsByNameAndRemoves) {
    for (const bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        // The file round starts from nothing, since the first read expects no boards.
        QFile::remove(storePath());
        auto store = inMemory ? BoardStore::inMemory() : fileStore();
        EXPECT_TRUE(awaitTask(store->allBoards()).empty());
        Board b = makeBoard(QStringLiteral("b"), QStringLiteral("org.example.B"), 2);
        for (const Board& board : {b, makeBoard(QStringLiteral("A")), makeBoard(QStringLiteral("a10")), makeBoard(QStringLiteral("a9"))}) {
            awaitTask(store->addBoard(board));
        }
        // Added as b, A, a10, a9: the list ignores case and compares digits as numbers, so a9
        // comes before a10.
        EXPECT_EQ(names(awaitTask(store->allBoards())), (QStringList{QStringLiteral("A"), QStringLiteral("a9"), QStringLiteral("a10"), QStringLiteral("b")}));

        // Same id, other contents: this add must replace the record, including its items, which
        // grow from 2 to 12.
        b.name = QStringLiteral("z");
        b.items = test::boardItems(12);
        b.icon = LurelIcon::appIcon(QStringLiteral("org.example.B"));
        b.triggerHint = QStringLiteral("hint");
        b.appBundleID = QStringLiteral("org.example.Changed");
        awaitTask(store->addBoard(b));
        const auto all = awaitTask(store->allBoards());
        EXPECT_EQ(all.size(), 4u) << "one record per id";
        EXPECT_EQ(all.back(), b);
        EXPECT_EQ(awaitTask(store->board(b.id())), b);

        const Board unseen = makeBoard(QStringLiteral("unseen"));
        awaitTask(store->updateBoard(unseen));
        EXPECT_EQ(awaitTask(store->board(unseen.id())), unseen) << "updating an unknown board inserts it";

        awaitTask(store->removeBoard(QUuid::createUuid()));
        awaitTask(store->removeBoard(unseen.id()));
        EXPECT_EQ(awaitTask(store->board(unseen.id())), std::nullopt);
        EXPECT_EQ(awaitTask(store->allBoards()).size(), 4u);
    }
}

TEST(BoardStore, BoardForBundleIDPicksTheSmallestIdAndTheGlobalBoardForNone) {
    // Both boards below claim the same application. The ids differ in their first digit, 1 against
    // A, so low sorts first.
    const QUuid low = *uuidFromText(QStringLiteral("10000000-0000-0000-0000-000000000000"));
    const QUuid high = *uuidFromText(QStringLiteral("A0000000-0000-0000-0000-000000000000"));
    // Both insertion orders are tried, so a lookup that returned the first or last board added
    // would fail one round.
    for (const bool lowFirst : {true, false}) {
        auto store = BoardStore::inMemory();
        const Board lowBoard = makeBoard(QStringLiteral("low"), QStringLiteral("app"), 0, low);
        const Board highBoard = makeBoard(QStringLiteral("high"), QStringLiteral("app"), 0, high);
        awaitTask(store->addBoard(lowFirst ? lowBoard : highBoard));
        awaitTask(store->addBoard(lowFirst ? highBoard : lowBoard));
        const Board global = makeBoard(QStringLiteral("global"));
        awaitTask(store->addBoard(global));
        // The lookup must respect case: this board must not be the answer for "app".
        awaitTask(store->addBoard(makeBoard(QStringLiteral("APP upper"), QStringLiteral("APP"))));
        EXPECT_EQ(awaitTask(store->boardForBundleID(QStringLiteral("app"))), lowBoard);
        EXPECT_EQ(awaitTask(store->boardForBundleID(std::nullopt)), global);
        EXPECT_EQ(awaitTask(store->boardForBundleID(QStringLiteral("other"))), std::nullopt);
        EXPECT_EQ(awaitTask(store->boardForBundleID(QStringLiteral(""))), std::nullopt) << "empty text is not none";
    }
}

TEST(BoardStore, KeepsBoardsAcrossStoresOnTheSameFile) {
    const Board board = makeBoard(QStringLiteral("Kept"), QStringLiteral("org.example.App"), 12);
    // No store is kept in a variable, so the next line reads the file through a new container.
    awaitTask(fileStore()->addBoard(board));
    EXPECT_EQ(awaitTask(fileStore()->allBoards()), std::vector{board});
}

TEST(BoardStore, ARecordThatDoesNotReadFailsOnlyTheReadsThatMeetIt) {
    auto store = fileStore();
    const Board good = makeBoard(QStringLiteral("good"), QStringLiteral("org.example.Good"), 1);
    const Board bad = makeBoard(QStringLiteral("bad"), QStringLiteral("org.example.Bad"), 1);
    awaitTask(store->addBoard(good));
    awaitTask(store->addBoard(bad));
    // Both blobs are overwritten behind the store's back. Broken items make a record unreadable,
    // while a broken icon costs only the icon; good had none, so it still compares equal.
    rawExec(QStringLiteral("UPDATE BoardModel SET itemsData = X'5B7B7D5D' WHERE id = '%1'").arg(uuidText(bad.id())));
    rawExec(QStringLiteral("UPDATE BoardModel SET iconData = X'00' WHERE id = '%1'").arg(uuidText(good.id())));

    // The full list must read the bad record and so fails; the lookups for good further down do
    // not meet it and succeed.
    EXPECT_THROW(awaitTask(store->allBoards()), DecodeError);
    EXPECT_THROW(awaitTask(store->board(bad.id())), DecodeError);
    EXPECT_THROW(awaitTask(store->boardForBundleID(QStringLiteral("org.example.Bad"))), DecodeError);
    EXPECT_EQ(awaitTask(store->board(good.id())), good) << "an unreadable icon reads as none";
    EXPECT_EQ(awaitTask(store->boardForBundleID(QStringLiteral("org.example.Good"))), good);
}

TEST(BoardStore, AFailedWriteIsRolledBackAndNotSavedByALaterOne) {
    auto store = fileStore();
    refuseInsertsNamedRefused();
    const Board refused = makeBoard(QStringLiteral("refused"));
    try {
        awaitTask(store->addBoard(refused));
        FAIL() << "the insert went through";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::saveFailed);
    }
    // If the refused board were still pending, this save would try it again; the list must hold
    // the later board alone.
    const Board later = makeBoard(QStringLiteral("later"));
    awaitTask(store->addBoard(later));
    EXPECT_EQ(awaitTask(store->allBoards()), std::vector{later});

    // Through the controller: the reload after the failure shows what is stored.
    auto controller = BoardsController::preview({});
    controller->setup(store);
    awaitTask(controller->loadBoards({}));
    // The call returns the new board even though its insert is refused; the reload then drops it
    // from the controller's list.
    const auto app = awaitTask(controller->addAppBoard(QStringLiteral("org.example.App"), QStringLiteral("refused"), std::nullopt));
    ASSERT_TRUE(app);
    EXPECT_EQ(controller->lastWriteError(), QStringLiteral("保存に失敗しました（アプリ別ボード作成）"));
    EXPECT_EQ(controller->boards(), std::vector{later});
    // An update passes the trigger, so this write succeeds and clears the message.
    awaitTask(controller->renameBoard(later.id(), QStringLiteral("renamed")));
    EXPECT_EQ(controller->lastWriteError(), std::nullopt);
    EXPECT_EQ(names(awaitTask(store->allBoards())), (QStringList{QStringLiteral("renamed")}));
}

TEST(BoardStore, OverlappingWritesRunOneAtATime) {
    auto store = BoardStore::inMemory();
    // No write is awaited until all twenty and the read are queued, so the store has to order them
    // itself.
    std::vector<QCoro::Task<>> writes;
    std::vector<Board> boards;
    for (int i = 0; i < 20; ++i) {
        boards.push_back(makeBoard(QStringLiteral("b%1").arg(i), std::nullopt, 12));
        writes.push_back(store->addBoard(boards.back()));
    }
    auto read = store->allBoards();
    for (auto& write : writes) {
        awaitTask(std::move(write));
    }
    EXPECT_EQ(awaitTask(std::move(read)).size(), 20u) << "the read queued after the writes sees them all";
}

TEST(BoardStore, LiveContainerOpensBoardsStoreAndRefusesDamagedOrBlockedLocations) {
    const QString dataDir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessarune");
    {
        // The block closes the live store before its files are changed below.
        BoardStore store(BoardsController::makeLiveContainer());
        awaitTask(store.addBoard(makeBoard(QStringLiteral("live"))));
    }
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("/boards.store")));
    EXPECT_EQ(LurelStoreLocation::url(QStringLiteral("boards.store")), dataDir + QStringLiteral("/boards.store"));

    // A leftover write-ahead log could supply pages for the damaged file, so both side files go
    // first.
    QFile::remove(dataDir + QStringLiteral("/boards.store-wal"));
    QFile::remove(dataDir + QStringLiteral("/boards.store-shm"));
    QFile damaged(dataDir + QStringLiteral("/boards.store"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 8192 equal bytes leave no valid SQLite header to open.
    damaged.write(QByteArray(8192, '\x7f'));
    damaged.close();
    try {
        BoardsController::makeLiveContainer();
        FAIL() << "a damaged store opened";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::damaged);
    }

    // A regular file stands where the data folder should be, so the Tessarune folder cannot be
    // made below it. This is a StoreLocationError, apart from the damaged kind above.
    const QString blocker = test::TemporaryXdgFolders::root() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    EXPECT_THROW(BoardsController::makeLiveContainer(), StoreLocationError);
}
