/*
 * Exercises the database layer on a one-table schema: a container opens or creates the store and
 * checks it, and a context queues inserts and removals, writes them on save and reads them with
 * fetch. Cases that need no file use an in-memory store; the others share the path from storePath
 * and so need a fresh temporary root. Where a test must see or change the file from outside, it
 * opens a plain Qt SQLite connection beside the container's own. Failures are told apart by the
 * kind of the DatabaseError thrown.
 */
#include "Data/Database/DatabaseConnection.hpp"
#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Database/DatabaseContext.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// The two flags after a column's type are whether it may be NULL and whether it is the key. So id
// is the key, tag alone may be NULL, and a row without name or body is refused. The version is a
// parameter so that a test can reopen a store under another one.
DatabaseSchema notesSchema(const QString& version = QStringLiteral("1.0.0")) {
    return DatabaseSchema{version,
                          {DatabaseTable{QStringLiteral("Note"),
                                         {{QStringLiteral("id"), DatabaseColumnType::text, false, true},
                                          {QStringLiteral("name"), DatabaseColumnType::text},
                                          {QStringLiteral("body"), DatabaseColumnType::blob},
                                          {QStringLiteral("tag"), DatabaseColumnType::text, true}}}}};
}

// Left out, the tag is an invalid QVariant, which is stored as NULL and not as empty text.
DatabaseRow note(const QString& id, const QString& name, const QVariant& tag = {}) {
    return DatabaseRow{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("body"), QByteArray("[]")},
                       {QStringLiteral("tag"), tag}};
}

QStringList names(const std::vector<DatabaseRow>& rows) {
    QStringList out;
    for (const auto& row : rows) {
        out << row.value(QStringLiteral("name")).toString();
    }
    return out;
}

DatabaseFetchRequest all(std::vector<DatabaseSortOrder> sortBy = {}) {
    return DatabaseFetchRequest{QStringLiteral("Note"), std::nullopt, std::move(sortBy), std::nullopt};
}

QString storePath() {
    return test::TemporaryXdgFolders::root() + QStringLiteral("/notes.store");
}

// If the open succeeds, the test is marked failed and invalidRequest is returned. No caller
// expects that kind, so its own comparison fails too.
DatabaseError::Kind openFailureKind(const QString& path, const QString& version = QStringLiteral("1.0.0")) {
    try {
        DatabaseContainer::open(notesSchema(version), DatabaseConfiguration::file(path));
    } catch (const DatabaseError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "opened " << path.toStdString();
    return DatabaseError::Kind::invalidRequest;
}

// A second, raw connection to the same file, as another process would have.
void rawExec(const QString& path, const QString& sql) {
    {
        // The inner block destroys the query and the handle before removeDatabase runs, because Qt
        // warns about a connection that is still in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

} // namespace

TEST(DatabaseContext, InsertOrUpdateByIdFetchWithConditionSortAndLimit) {
    DatabaseContext context(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::inMemory()));
    // The ids go in as 3, 1, 2, 4, so the orders expected below cannot come from insertion order
    // by chance. The tags cover a shared value (3 and 4), NULL (1) and empty text (2).
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("3"), QStringLiteral("b"), QStringLiteral("x")));
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("1"), QStringLiteral("a10")));
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("")));
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("4"), QStringLiteral("a9"), QStringLiteral("x")));
    EXPECT_TRUE(all().condition == std::nullopt);
    EXPECT_TRUE(context.fetch(all()).empty()) << "pending changes are not seen before save";
    context.save();
    EXPECT_FALSE(context.hasChanges());

    using Comparison = DatabaseSortOrder::Comparison;
    // The localized order ignores case and compares digits by their value, so a9 comes before a10
    // and A stands next to them.
    EXPECT_EQ(names(context.fetch(all({{QStringLiteral("name"), true, Comparison::localizedStandard}}))),
              (QStringList{QStringLiteral("A"), QStringLiteral("a9"), QStringLiteral("a10"), QStringLiteral("b")}));
    // The binary order compares character codes: capital A precedes every small letter, and a10
    // precedes a9 because '1' is less than '9'.
    EXPECT_EQ(names(context.fetch(all({{QStringLiteral("name"), true, Comparison::binary}}))),
              (QStringList{QStringLiteral("A"), QStringLiteral("a10"), QStringLiteral("a9"), QStringLiteral("b")}));
    // The false asks for descending order: ids 4, 3, 2, 1 give a9, b, A, a10.
    EXPECT_EQ(names(context.fetch(all({{QStringLiteral("id"), false}}))), (QStringList{QStringLiteral("a9"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a10")}));

    auto byTag = all({{QStringLiteral("name"), true, Comparison::localizedStandard}});
    byTag.condition = DatabaseCondition{QStringLiteral("tag"), QStringLiteral("x")};
    EXPECT_EQ(names(context.fetch(byTag)), (QStringList{QStringLiteral("a9"), QStringLiteral("b")}));
    // In SQL a comparison with = never matches NULL, so a condition with an invalid QVariant needs
    // a NULL test of its own. Only row 1 has no tag.
    byTag.condition = DatabaseCondition{QStringLiteral("tag"), QVariant()};
    EXPECT_EQ(names(context.fetch(byTag)), (QStringList{QStringLiteral("a10")})) << "NULL is not the empty text";
    byTag.condition = DatabaseCondition{QStringLiteral("tag"), QStringLiteral("")};
    EXPECT_EQ(names(context.fetch(byTag)), (QStringList{QStringLiteral("A")}));
    byTag.condition.reset();
    // The limit counts rows after sorting: the first two of A, a9, a10, b.
    byTag.limit = 2;
    EXPECT_EQ(names(context.fetch(byTag)), (QStringList{QStringLiteral("A"), QStringLiteral("a9")}));

    // Id 1 is already stored, so this replaces its row and adds none.
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("1"), QStringLiteral("renamed")));
    context.remove(QStringLiteral("Note"), QStringLiteral("3"));
    // Removing an id that is not there is no error and must not disturb the other changes in the
    // same save.
    context.remove(QStringLiteral("Note"), QStringLiteral("no such id"));
    context.save();
    EXPECT_EQ(names(context.fetch(all({{QStringLiteral("id")}}))), (QStringList{QStringLiteral("renamed"), QStringLiteral("A"), QStringLiteral("a9")}));
}

TEST(DatabaseContext, ValuesAreBoundNeverSpliced) {
    DatabaseContext context(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::inMemory()));
    // The text holds both kinds of quote, a condition that is true for every row, a second
    // statement and a comment mark, and it is used as id, name, tag and fetch condition.
    const QString hostile = QStringLiteral("x' OR '1'='1\"); DROP TABLE Note; --");
    context.insertOrUpdate(QStringLiteral("Note"), note(hostile, hostile, hostile));
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("plain"), QStringLiteral("plain")));
    context.save();
    auto request = all();
    request.condition = DatabaseCondition{QStringLiteral("tag"), hostile};
    const auto rows = context.fetch(request);
    // Spliced into the query, the OR part could match the plain row as well; bound as a value, the
    // text matches only the row that holds it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("id")).toString(), hostile);
    EXPECT_EQ(context.fetch(all()).size(), 2u);
}

TEST(DatabaseContext, RefusesRequestsOutsideTheSchema) {
    DatabaseContext context(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::inMemory()));
    // Each case has one thing wrong, so that the refusal can only come from that. The lambdas do
    // not save: a bad request must be refused by the call that makes it, before any change is
    // queued.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unknown table", [&] { context.fetch(DatabaseFetchRequest{QStringLiteral("Other"), {}, {}, {}}); }},
        {"unknown condition column",
         [&] { context.fetch(DatabaseFetchRequest{QStringLiteral("Note"), DatabaseCondition{QStringLiteral("nope"), 1}, {}, {}}); }},
        {"unknown sort column", [&] { context.fetch(all({{QStringLiteral("nope")}})); }},
        {"unknown row column",
         [&] {
             auto row = note(QStringLiteral("1"), QStringLiteral("n"));
             row.insert(QStringLiteral("extra"), 1);
             context.insertOrUpdate(QStringLiteral("Note"), row);
         }},
        {"required column missing",
         [&] { context.insertOrUpdate(QStringLiteral("Note"), DatabaseRow{{QStringLiteral("id"), QStringLiteral("1")}}); }},
        {"wrong value type",
         [&] {
             auto row = note(QStringLiteral("1"), QStringLiteral("n"));
             row.insert(QStringLiteral("body"), QStringLiteral("text, not bytes"));
             context.insertOrUpdate(QStringLiteral("Note"), row);
         }},
        {"bad table name",
         [&] {
             // The column is valid here; the space in the table name is what must be refused.
             // Names cannot be bound as values are, so they have to be checked before they go into
             // SQL.
             DatabaseContainer::open(DatabaseSchema{QStringLiteral("1"), {DatabaseTable{QStringLiteral("a b"), {{QStringLiteral("id"), DatabaseColumnType::text, false, true}}}}},
                                     DatabaseConfiguration::inMemory());
         }},
    };
    for (const auto& [name, run] : cases) {
        try {
            run();
            ADD_FAILURE() << name << ": accepted";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), DatabaseError::Kind::invalidRequest) << name;
        }
    }
    // The refused rows must not stay queued, or a later save would try to write them.
    EXPECT_FALSE(context.hasChanges());
}

TEST(DatabaseContext, FailedSaveRollsBackAndIsNotRetriedByTheNextSave) {
    // The store must be a file, since the raw connection could not reach an in-memory one. The
    // container is opened first because the trigger needs the Note table to exist.
    const auto container = DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath()));
    rawExec(storePath(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Note WHEN NEW.name = 'bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    DatabaseContext context(container);
    // The good row is queued ahead of the bad one, so the save has something to undo when the
    // trigger aborts it.
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("1"), QStringLiteral("good")));
    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("2"), QStringLiteral("bad")));
    try {
        context.save();
        FAIL() << "save succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::saveFailed);
        EXPECT_TRUE(error.message().contains(QStringLiteral("refused"))) << error.message().toStdString();
    }
    // The failed changes are dropped, not kept: if "bad" stayed queued, the trigger would refuse
    // every later save too.
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(context.fetch(all()).empty()) << "the good half of the failed save was rolled back";

    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("3"), QStringLiteral("later")));
    context.save();
    EXPECT_EQ(names(context.fetch(all())), (QStringList{QStringLiteral("later")}));

    context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("4"), QStringLiteral("dropped")));
    // A rollback discards what is queued, so the save after it has nothing to write.
    context.rollback();
    context.save();
    EXPECT_EQ(names(context.fetch(all())), (QStringList{QStringLiteral("later")}));
}

TEST(DatabaseContext, FileStoreKeepsDataUsesWalAndChecksTheSchemaVersion) {
    {
        // The inner block ends this context before the store is opened again, so the row read
        // later must come from the file.
        DatabaseContext context(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath())));
        context.insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("1"), QStringLiteral("kept")));
        context.save();
        // Looked for while the context is still alive, because SQLite normally deletes the -wal
        // file when the last connection closes cleanly.
        EXPECT_TRUE(QFile::exists(storePath() + QStringLiteral("-wal")));
    }
    DatabaseContext reopened(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath())));
    EXPECT_EQ(names(reopened.fetch(all())), (QStringList{QStringLiteral("kept")}));
    {
        // WAL mode is recorded in the database file itself, so even a plain connection that sets
        // nothing reports it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mode"));
        db.setDatabaseName(storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("wal"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mode"));

    EXPECT_EQ(openFailureKind(storePath(), QStringLiteral("2.0.0")), DatabaseError::Kind::incompatibleSchema);
    const QString foreign = test::TemporaryXdgFolders::root() + QStringLiteral("/foreign.store");
    // This makes a valid SQLite file with a table of its own but nothing of this schema. It must
    // be refused as incompatible, not taken for a new store or a damaged one.
    rawExec(foreign, QStringLiteral("CREATE TABLE things (x)"));
    EXPECT_EQ(openFailureKind(foreign), DatabaseError::Kind::incompatibleSchema);
}

// A new file is made without flushing at each step; it must still end up flushed, and every
// connection must run with the store's own durability.
TEST(DatabaseContext, ANewFileIsFlushedOnceItsNextConnectionClosesAndEveryConnectionRunsDurably) {
    // Asks through the connection under test, because synchronous belongs to each connection and
    // is not stored in the file: another connection would report only its own setting.
    const auto pragma = [](const DatabaseConnection& connection, const QString& name) {
        QSqlQuery query(connection.database());
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA ") + name) && query.next()) << name.toStdString();
        return query.value(0).toString();
    };
    auto container = DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath()));
    // Opening has created the file, and the container remembers that it is still to be flushed.
    EXPECT_TRUE(container->awaitsFlush());
    {
        DatabaseConnection connection(*container);
        // The file was already made by open, so this connection only joins it.
        EXPECT_FALSE(connection.createdFile());
        EXPECT_EQ(pragma(connection, QStringLiteral("synchronous")), QStringLiteral("1")); // NORMAL
        EXPECT_EQ(pragma(connection, QStringLiteral("journal_mode")), QStringLiteral("wal"));
        // Using the connection does not settle the flush; its closing at the end of this block
        // does.
        EXPECT_TRUE(container->awaitsFlush());
    }
    EXPECT_FALSE(container->awaitsFlush());
    // A container opened on a file that already exists has nothing to flush.
    EXPECT_FALSE(DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath()))->awaitsFlush());

    // The connection that makes a file leaves it as durable as any other.
    const QString other = test::TemporaryXdgFolders::root() + QStringLiteral("/other.store");
    auto otherContainer = DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(other));
    // Deleting the file behind the container's back forces the next connection to create it, which
    // open had otherwise done already.
    ASSERT_TRUE(QFile::remove(other));
    DatabaseConnection creating(*otherContainer);
    EXPECT_TRUE(creating.createdFile());
    EXPECT_EQ(pragma(creating, QStringLiteral("synchronous")), QStringLiteral("1"));
}

TEST(DatabaseContext, DamagedOrUnreachableFilesFailToOpenAndAreLeftAsTheyAre) {
    const QString root = test::TemporaryXdgFolders::root();
    // These bytes do not begin with the SQLite header, so the file cannot be read as a database.
    const QByteArray garbage(4096, 'x');
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    EXPECT_EQ(openFailureKind(storePath()), DatabaseError::Kind::damaged);
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A failed open must neither truncate nor recreate the file: its owner may still want to
    // recover what is in it.
    EXPECT_EQ(file.readAll(), garbage);

    // The missing folders are not created on the way; the open fails.
    EXPECT_EQ(openFailureKind(root + QStringLiteral("/missing/folder/notes.store")), DatabaseError::Kind::openFailed);
    // A plain file where the folder must be (permissions do not stop root).
    QFile blocker(root + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(openFailureKind(root + QStringLiteral("/blocker/notes.store")), DatabaseError::Kind::openFailed);
}

TEST(DatabaseContext, ConnectionBelongsToTheThreadThatOpenedIt) {
    const auto container = DatabaseContainer::open(notesSchema(), DatabaseConfiguration::file(storePath()));
    SerialExecutor executor(QStringLiteral("db-test"));
    // Made on the main thread but first used on the executor's. That this works shows that the
    // connection belongs to the thread of first use, not to the one that constructs the context.
    auto context = std::make_shared<DatabaseContext>(container);
    executor
        .run([context] {
            context->insertOrUpdate(QStringLiteral("Note"), note(QStringLiteral("1"), QStringLiteral("worker")));
            context->save();
        })
        .waitForFinished();
    // The worker's task has finished by now, so the refusal is about the calling thread and not
    // about two uses at once.
    try {
        context->fetch(all());
        ADD_FAILURE() << "used from the main thread";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.kind(), DatabaseError::Kind::invalidRequest);
    }
    // The refused call must leave the context usable on its own thread, with the saved row still
    // there.
    const auto fetched = executor.run([context] { return names(context->fetch(all())); });
    EXPECT_EQ(fetched.result(), (QStringList{QStringLiteral("worker")}));
    executor.run([context]() mutable { context.reset(); }).waitForFinished();
}
