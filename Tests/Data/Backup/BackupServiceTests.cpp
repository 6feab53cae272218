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
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(BackupService, CopiesPresentFilesReplacingOlderCopies) {
    write(path("db.store"), "store");
    write(path("db.store-wal"), "wal");
    write(path("backup.store"), "old store");
    write(path("backup.store-shm"), "old shm");
    test::awaitTask(BackupService(true).backup(path("db.store"), path("backup.store")));
    EXPECT_EQ(read(path("backup.store")), "store");
    EXPECT_EQ(read(path("backup.store-wal")), "wal");
    EXPECT_EQ(read(path("backup.store-shm")), "old shm") << "no source -shm: nothing done for it";

    write(path("db.store-shm"), "shm");
    test::awaitTask(BackupService(true).backup(path("db.store"), path("backup.store")));
    EXPECT_EQ(read(path("backup.store-shm")), "shm");
}

TEST(BackupService, DisabledTouchesNothing) {
    write(path("db.store"), "store");
    write(path("backup.store"), "old");
    test::awaitTask(BackupService(false).backup(path("db.store"), path("backup.store")));
    EXPECT_EQ(read(path("backup.store")), "old");
    EXPECT_FALSE(QFile::exists(path("backup.store-wal")));
}

TEST(BackupService, MissingStoreIsSkippedAndAFailedCopyEndsTheBackup) {
    write(path("db.store-wal"), "wal only");
    test::awaitTask(BackupService(true).backup(path("db.store"), path("b1.store")));
    EXPECT_FALSE(QFile::exists(path("b1.store")));
    EXPECT_EQ(read(path("b1.store-wal")), "wal only");

    write(path("db.store"), "store");
    try {
        test::awaitTask(BackupService(true).backup(path("db.store"), path("no/such/folder/b.store")));
        FAIL() << "copied into a missing folder";
    } catch (const BackupError& error) {
        EXPECT_EQ(error.kind(), BackupError::Kind::copyFailed);
        EXPECT_EQ(error.path(), path("no/such/folder/b.store"));
    }
}
