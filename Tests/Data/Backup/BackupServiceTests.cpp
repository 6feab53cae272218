/*
 * Checks that a backup copies a store file and its -wal and -shm companions to the target path,
 * treating each file by itself. Every case writes small files with known bytes, waits for the
 * backup task through awaitTask, and then reads the target files back. Some cases depend on a file
 * being absent, so the temporary root must not carry files over from another test.
 */
#include "Data/Backup/BackupService.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

QString path(const QString& name) {
    return test::TemporaryXdgFolders::root() + u'/' + name;
}

void write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    // A failed ASSERT leaves only this helper: the calling test runs on without the bytes it asked
    // for.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so a comparison tells it from an empty file.
QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(BackupService, CopiesPresentFilesReplacingOlderCopies) {
    write(path(QStringLiteral("db.store")), "store");
    write(path(QStringLiteral("db.store-wal")), "wal");
    write(path(QStringLiteral("backup.store")), "old store");
    write(path(QStringLiteral("backup.store-shm")), "old shm");
    test::awaitTask(BackupService(true).backup(path(QStringLiteral("db.store")), path(QStringLiteral("backup.store"))));
    EXPECT_EQ(read(path(QStringLiteral("backup.store"))), "store");
    EXPECT_EQ(read(path(QStringLiteral("backup.store-wal"))), "wal");
    EXPECT_EQ(read(path(QStringLiteral("backup.store-shm"))), "old shm") << "no source -shm: nothing done for it";

    // Now that the source has a -shm, the same backup must replace the "old shm" that the first
    // run left alone.
    write(path(QStringLiteral("db.store-shm")), "shm");
    test::awaitTask(BackupService(true).backup(path(QStringLiteral("db.store")), path(QStringLiteral("backup.store"))));
    EXPECT_EQ(read(path(QStringLiteral("backup.store-shm"))), "shm");
}

TEST(BackupService, DisabledTouchesNothing) {
    write(path(QStringLiteral("db.store")), "store");
    write(path(QStringLiteral("backup.store")), "old");
    test::awaitTask(BackupService(false).backup(path(QStringLiteral("db.store")), path(QStringLiteral("backup.store"))));
    EXPECT_EQ(read(path(QStringLiteral("backup.store"))), "old");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("backup.store-wal"))));
}

TEST(BackupService, MissingStoreIsSkippedAndAFailedCopyEndsTheBackup) {
    // Only the -wal exists here: the absent store is passed over and does not stop the companion
    // from being copied.
    write(path(QStringLiteral("db.store-wal")), "wal only");
    test::awaitTask(BackupService(true).backup(path(QStringLiteral("db.store")), path(QStringLiteral("b1.store"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("b1.store"))));
    EXPECT_EQ(read(path(QStringLiteral("b1.store-wal"))), "wal only");

    write(path(QStringLiteral("db.store")), "store");
    try {
        test::awaitTask(BackupService(true).backup(path(QStringLiteral("db.store")), path(QStringLiteral("no/such/folder/b.store"))));
        FAIL() << "copied into a missing folder";
    } catch (const BackupError& error) {
        EXPECT_EQ(error.kind(), BackupError::Kind::copyFailed);
        // The error carries the target path of the store, not of the -wal that is also waiting to
        // be copied.
        EXPECT_EQ(error.path(), path(QStringLiteral("no/such/folder/b.store")));
    }
}
