/*
 * Checks that bytes a store cannot decode are copied to an archive file before a write replaces
 * them, and that the archive's line-by-line appending holds up. The store tests save good records,
 * overwrite single columns through a raw database context, then write through the store again and
 * compare the archived lines with the damaged bytes. Each archived line is a JSON object naming
 * the record, entity and column, with the bytes in base64. The last two tests use the append
 * function directly, on torn files and from several threads.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Data/Database/BoardModel.hpp"
#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Stores/BoardFixtures.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/DamagedBlobArchive.hpp"
#include "Data/Stores/MenuModel.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/ProfileModel.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/AppendOnlyFile.hpp"
#include "Utilities/UuidText.hpp"
#include "Utilities/JsonReader.hpp"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace tessarune;
using test::awaitTask;

namespace {

QUuid uuid(int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

QString folder() {
    return test::TemporaryXdgFolders::root();
}

// The archive is expected in the same folder as the database files the tests open, under the name
// the archive class itself gives.
QString archivePath() {
    return folder() + u'/' + QString::fromLatin1(DamagedBlobArchive::fileName);
}

std::shared_ptr<const DatabaseContainer> menusContainer() {
    return DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(folder() + QStringLiteral("/menus.store")));
}

// The archive's lines, each read as JSON.
std::vector<JsonValue> archivedLines() {
    std::vector<JsonValue> lines;
    // Splitting after the final line break leaves one empty piece, which is skipped because it is
    // not JSON.
    for (const QByteArray& line : test::readFile(archivePath()).split('\n')) {
        if (!line.isEmpty()) {
            lines.push_back(parseJson(line));
        }
    }
    return lines;
}

// The bytes travel as base64 because damaged data need not be valid text, and JSON strings must
// be.
QByteArray rawOf(const JsonValue& line) {
    return QByteArray::fromBase64(QByteArray::fromStdString(line.at("rawBase64").get<std::string>()));
}

// Sets one column of one record as another program could.
void damage(const std::shared_ptr<const DatabaseContainer>& container, const char* entity, const QUuid& id,
            const QString& column, const QVariant& bytes) {
    // Works below the stores, so no encoder or archive step sees the change. The whole row is
    // fetched, one column replaced and the row written back, which leaves the other columns as
    // they were. A failed ASSERT returns from this helper only; the calling test runs on.
    DatabaseContext raw(container);
    auto rows = raw.fetch({QString::fromLatin1(entity), DatabaseCondition{QStringLiteral("id"), uuidText(id)}, {}, 1});
    ASSERT_EQ(rows.size(), 1u);
    rows[0][column] = bytes;
    raw.insertOrUpdate(QString::fromLatin1(entity), rows[0]);
    raw.save();
}

// Item ids start above 500, so texter(1) has id 501 and does not collide with the small ids used
// for menus and profiles.
MenuItem texter(int n) {
    return MenuItem(uuid(500 + n), QStringLiteral("text %1").arg(n), QStringLiteral("t"), Action::text(QStringLiteral("x")), n);
}

} // namespace

TEST(DamagedBlobArchive, AMenusUnreadableItemsAreKeptBeforeAnEditOverwritesThem) {
    const auto container = menusContainer();
    MenuStore store(container);
    Menu menu(uuid(1), uuid(9), QStringLiteral("Main"), MenuType::pie, std::nullopt, {texter(1), texter(2)});
    awaitTask(store.addMenu(menu));
    // The array is never closed, so this is not valid JSON at all; other tests use valid JSON of
    // the wrong shape.
    const QByteArray damaged = R"([{"id":"not an item"}, 12)";
    damage(container, MenuModel::entityName, menu.id(), QStringLiteral("itemsData"), damaged);

    Menu read = *awaitTask(store.menu(menu.id()));
    EXPECT_TRUE(read.items.empty()) << "an unreadable item list reads as no items";
    EXPECT_FALSE(QFile::exists(archivePath())) << "reading keeps nothing";

    // Capturing starts after the read, so the messages counted below come from the updates.
    LogCapture log;
    read.name = QStringLiteral("Renamed");
    awaitTask(store.updateMenu(read));
    const auto lines = archivedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("recordID"), uuidText(menu.id()).toStdString());
    EXPECT_EQ(lines[0].at("entity"), "MenuModel");
    EXPECT_EQ(lines[0].at("column"), "itemsData");
    EXPECT_FALSE(lines[0].at("time").get<std::string>().empty());
    EXPECT_EQ(rawOf(lines[0]), damaged);
    EXPECT_EQ(log.countContaining(QStringLiteral("the unreadable itemsData of MenuModel")), 1);

    // The blob reads now; a further edit keeps nothing more.
    read.name = QStringLiteral("Again");
    awaitTask(store.updateMenu(read));
    EXPECT_EQ(archivedLines().size(), 1u);
    EXPECT_EQ(log.countContaining(QStringLiteral("the unreadable")), 1);
}

// Damages three columns over two records, then triggers one operation that has to rewrite both
// records, although neither is the one being removed.
TEST(DamagedBlobArchive, EveryUnreadableBlobOfAProfileAndAMenuIsKeptOnEveryWritePath) {
    const auto container = menusContainer();
    MenuStore store(container);
    const QUuid removed = uuid(3);
    // Menu 2 holds an item that opens menu 3, and the profile below lists menu 3 and opens it by
    // default. Removing menu 3 therefore touches both records.
    awaitTask(store.addMenus({Menu(uuid(2), uuid(1), QStringLiteral("Other"), MenuType::pie, std::nullopt,
                                   {MenuItem(uuid(600), QStringLiteral("open"), QStringLiteral("a"), Action::openMenu(removed), 0)}),
                              Menu(removed, uuid(1), QStringLiteral("Removed"))}));
    awaitTask(store.addProfile(Profile(uuid(1), QStringLiteral("P"), std::nullopt, LurelIcon::sfSymbol(QStringLiteral("star")),
                                       {uuid(2), removed}, removed)));
    // This and the next value parse as JSON but do not decode: an icon kind that is a number, and
    // a menu id that is no UUID. The third is not JSON.
    damage(container, ProfileModel::entityName, uuid(1), QStringLiteral("iconData"), QByteArray("{\"kind\":7}"));
    damage(container, ProfileModel::entityName, uuid(1), QStringLiteral("menuIDsData"), QByteArray("[\"x\"]"));
    damage(container, MenuModel::entityName, uuid(2), QStringLiteral("triggersData"), QByteArray("nonsense"));

    // Removing a menu rewrites the profile that opened it by default and the menu with an item that
    // opened it: their other unreadable blobs go aside first.
    awaitTask(store.removeMenu(removed));
    // Keyed by entity and column, so the comparison does not depend on the order in which the
    // blobs were archived.
    std::map<std::string, QByteArray> kept;
    for (const JsonValue& line : archivedLines()) {
        kept[line.at("entity").get<std::string>() + "." + line.at("column").get<std::string>()] = rawOf(line);
    }
    EXPECT_EQ(kept, (std::map<std::string, QByteArray>{{"MenuModel.triggersData", "nonsense"},
                                                       {"ProfileModel.iconData", "{\"kind\":7}"},
                                                       {"ProfileModel.menuIDsData", "[\"x\"]"}}));

    // A default menu id that does not read is kept when the profile is saved over it.
    damage(container, ProfileModel::entityName, uuid(1), QStringLiteral("defaultMenuIDData"), QByteArray("\"zz\""));
    // Adding a profile whose id is already stored saves over that record, so this path too has to
    // keep the old bytes. The three lines from the removal plus this one make four, and the newest
    // is last.
    awaitTask(store.addProfile(Profile(uuid(1), QStringLiteral("P2"))));
    EXPECT_EQ(archivedLines().size(), 4u);
    EXPECT_EQ(rawOf(archivedLines().back()), "\"zz\"");
}

// Keeping the bytes comes before the write: if the archive cannot take them, the update throws and
// the record keeps both its damaged column and its old name.
TEST(DamagedBlobArchive, AWriteThatCannotKeepTheBytesFailsAndChangesNothing) {
    const auto container = menusContainer();
    MenuStore store(container);
    awaitTask(store.addMenu(Menu(uuid(1), uuid(9), QStringLiteral("Main"))));
    damage(container, MenuModel::entityName, uuid(1), QStringLiteral("itemsData"), QByteArray("damaged"));
    // A folder with the archive's name cannot be opened as a file for writing, which makes the
    // append fail.
    ASSERT_TRUE(QDir().mkpath(archivePath())) << "a folder where the archive belongs";

    LogCapture log;
    EXPECT_THROW(awaitTask(store.updateMenu(Menu(uuid(1), uuid(9), QStringLiteral("Renamed")))), DatabaseError);
    // Reads the row directly, because the menu store would show the unreadable item list as empty
    // and hide whether the bytes are still there.
    DatabaseContext raw(container);
    const auto rows = raw.fetch({QString::fromLatin1(MenuModel::entityName), std::nullopt, {}, std::nullopt});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("itemsData")).toByteArray(), "damaged");
    EXPECT_EQ(rows[0].value(QStringLiteral("name")).toString(), QStringLiteral("Main"));
    EXPECT_EQ(log.countContaining(QStringLiteral("cannot be kept")), 1);
}

TEST(DamagedBlobArchive, ABoardsUnreadableBlobsAreKeptAndAnUnreadableBoardCanBeRemoved) {
    const auto container = DatabaseContainer::open(BoardModel::schema(), DatabaseConfiguration::file(folder() + QStringLiteral("/boards.store")));
    BoardStore store(container);
    const Board board = test::makeBoard(QStringLiteral("b"), QStringLiteral("org.example.B"), 2);
    awaitTask(store.addBoard(board));
    damage(container, BoardModel::entityName, board.id(), QStringLiteral("itemsData"), QByteArray("[{}]"));
    damage(container, BoardModel::entityName, board.id(), QStringLiteral("iconData"), QByteArray("7"));
    // Unlike a menu, a board with an unreadable item list is not shown with no items; reading it
    // throws.
    EXPECT_THROW(awaitTask(store.board(board.id())), DecodeError);

    // Saving the intact board over the record archives both damaged columns, the items before the
    // icon, and makes the board readable again.
    awaitTask(store.updateBoard(board));
    const auto lines = archivedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("entity"), "BoardModel");
    EXPECT_EQ(rawOf(lines[0]), "[{}]");
    EXPECT_EQ(rawOf(lines[1]), "7");
    EXPECT_EQ(awaitTask(store.board(board.id())), board);

    // A record whose item list is not even bytes is no board, yet it goes when removed.
    {
        // A second, named connection to the same file is used to run plain SQL. The inner scope
        // destroys the handle before the connection is removed, since Qt expects no open handle at
        // that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(folder() + QStringLiteral("/boards.store"));
        ASSERT_TRUE(db.open());
        // SQLite accepts an integer in a column meant for bytes. There is no WHERE clause, which
        // is fine here because the table holds one board.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("UPDATE BoardModel SET itemsData = 42")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    EXPECT_THROW(awaitTask(store.board(board.id())), DecodeError);
    awaitTask(store.removeBoard(board.id()));
    DatabaseContext raw(container);
    EXPECT_TRUE(raw.fetch({QString::fromLatin1(BoardModel::entityName), std::nullopt, {}, std::nullopt}).empty());
}

// A crash can leave the last line cut short: the next line still starts on a line of its own, so it
// reads back, and the torn text stays as it was.
TEST(AppendOnlyFile, EveryLineStartsOnAFreshLine) {
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    // Each case gives the file's bytes before and after one append. Where the text ends without a
    // line break, one is added first: "x" becomes "x", a break, then the new line. Where it
    // already ends with a break, or is empty, none is added.
    const Case cases[] = {
        {"", "{\"b\":2}\n"},
        {"{\"a\":1}\n", "{\"a\":1}\n{\"b\":2}\n"},
        {"{\"a\":1}\n{\"torn", "{\"a\":1}\n{\"torn\n{\"b\":2}\n"},
        {"x", "x\n{\"b\":2}\n"},
        {"\n", "\n{\"b\":2}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        // The pointer difference is the case's index, so each case gets its own file, from
        // records-0.jsonl to records-4.jsonl.
        const QString path = folder() + QStringLiteral("/records-%1.jsonl").arg(&c - cases);
        // For the empty case no file is written beforehand, so the append also has to create it.
        if (!c.before.isEmpty()) {
            test::writeFile(path, c.before);
        }
        ASSERT_TRUE(AppendOnlyFile::appendLine(path, "{\"b\":2}").isEmpty());
        EXPECT_EQ(test::readFile(path), c.after);
    }
}

TEST(AppendOnlyFile, LinesFromManyThreadsStayWholeAndEarlierLinesStay) {
    const QString path = folder() + QStringLiteral("/lines.jsonl");
    test::writeFile(path, "first\n");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // An empty result means success; otherwise it is an error text. Thread t writes
                // 1000 + t copies of one letter, so thread 2 writes lines of 1002 times "c", and a
                // cut or mixed line shows in its letters or its length.
                EXPECT_TRUE(AppendOnlyFile::appendLine(path, QByteArray(1000 + t, char('a' + t))).isEmpty());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const QList<QByteArray> lines = test::readFile(path).split('\n');
    ASSERT_EQ(lines.size(), 202); // the first, 200 appended, and the empty text after the last break
    EXPECT_EQ(lines[0], "first");
    for (int i = 1; i <= 200; ++i) {
        const QByteArray& line = lines[i];
        ASSERT_FALSE(line.isEmpty());
        EXPECT_EQ(line, QByteArray(line.size(), line[0])) << "a line is never interleaved with another";
        EXPECT_EQ(line.size(), 1000 + (line[0] - 'a'));
    }
    // The append does not create a missing parent folder; it reports an error.
    EXPECT_FALSE(AppendOnlyFile::appendLine(folder() + QStringLiteral("/missing/x.jsonl"), "x").isEmpty());
}
