/*
 * Watches the process's own threads and open files through Linux's /proc to see what idle stores
 * let go. The test fills one in-memory and two file-backed stores, waits until the threads of the
 * file-backed ones have ended, and then reads from all three again. Threads are told apart by name
 * alone, so a store of the same kind left running elsewhere in the process would upset the counts.
 */
#include "Data/Database/BoardModel.hpp"
#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Stores/BoardFixtures.hpp"
#include "Data/Stores/BoardStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tessarune;
using test::awaitTask;

namespace {

// Counts the threads of this process with the given name. A thread that ends between the listing
// and the open is simply not counted. The kernel ends the name with a newline, hence the trim, and
// keeps at most 15 bytes of it, which both names used here fit.
int idleStoreThreadCount(const QString& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name) {
            ++count;
        }
    }
    return count;
}

// The file must exist, since canonical throws otherwise. It is needed because the links in
// /proc/self/fd show resolved paths. A descriptor that cannot be read gives an empty path, which
// matches nothing.
bool idleStoreFileIsOpen(const QString& path) {
    const std::filesystem::path wanted = std::filesystem::canonical(QFile::encodeName(path).toStdString());
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == wanted) {
            return true;
        }
    }
    return false;
}

// Asks every 10 ms and gives up after 20 seconds, so a store that never goes idle fails the test
// instead of hanging it.
template <class Condition>
bool idleStoreWaitUntil(Condition condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// An idle file-backed store lets its thread and its database file go and reopens both for the next
// call; an in-memory store, whose data live only in its connection, keeps them.
TEST(StoreIdleThreads, FileStoresCloseWhenIdleAndReopenWhileMemoryStoresKeepTheirData) {
    const QString menuPath = test::TemporaryXdgFolders::root() + QStringLiteral("/idle-menus.store");
    const QString boardPath = test::TemporaryXdgFolders::root() + QStringLiteral("/idle-boards.store");
    auto inMemory = MenuStore::inMemory();
    awaitTask(inMemory->addProfile(Profile(QUuid::createUuid(), QStringLiteral("kept"))));
    MenuStore menus(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(menuPath)));
    BoardStore boards(DatabaseContainer::open(BoardModel::schema(), DatabaseConfiguration::file(boardPath)));
    awaitTask(menus.addProfile(Profile(QUuid::createUuid(), QStringLiteral("saved"))));
    const Board board = test::makeBoard(QStringLiteral("saved"));
    awaitTask(boards.addBoard(board));
    // Shows that the check does find an open file, without which the two negative checks below
    // would prove little.
    EXPECT_TRUE(idleStoreFileIsOpen(menuPath));

    // Only the in-memory store's thread stays; the file stores' ends after their last call, later
    // than the in-memory store's last call, so that one has been idle as long.
    ASSERT_TRUE(idleStoreWaitUntil([] { return idleStoreThreadCount(QStringLiteral("MenuStore")) == 1; }));
    ASSERT_TRUE(idleStoreWaitUntil([] { return idleStoreThreadCount(QStringLiteral("BoardStore")) == 0; }));
    // Asked once, without waiting: the file must already be closed when its store's thread is
    // gone.
    EXPECT_FALSE(idleStoreFileIsOpen(menuPath));
    EXPECT_FALSE(idleStoreFileIsOpen(boardPath));

    const auto kept = awaitTask(inMemory->allProfiles());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().name, QStringLiteral("kept"));
    // This call has to start a thread and open the file again, and the profile must come from
    // disk.
    const auto saved = awaitTask(menus.allProfiles());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().name, QStringLiteral("saved"));
    EXPECT_TRUE(awaitTask(boards.board(board.id())).has_value());
}
