/*
 * Checks which files become entries, how windows are matched to them and when readings are
 * published. Most tests write files, make an index, which starts reading off the main thread, and
 * run the event loop until the result arrives. The generation starts at 0 and grows with each
 * published reading, so a test waits by passing the last number it has seen. Look-ups between
 * readings answer from the last published snapshot.
 */
#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessarune;

namespace {

// Gives each test a user's and a system's applications folder, the user's being preferred. Neither
// is created here, write() makes them on demand.
class XdgDesktopAppIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        m_home = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        m_system = test::TemporaryXdgFolders::root() + QStringLiteral("/system");
        // The variable needs the data folder, while the tests write to its applications subfolder,
        // so m_system is extended only afterwards. The relative second path is there to be
        // ignored.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_system + QStringLiteral(":relative/ignored")));
        m_system += QStringLiteral("/applications");
    }
    void TearDown() override { qputenv("XDG_DATA_DIRS", m_savedDataDirs); }

    // Makes missing folders on the way, so a relative path such as "kde/viewer.desktop" works. A
    // failed ASSERT leaves only this function, and the test itself goes on.
    static void write(const QString& folder, const QString& relativePath, const QByteArray& content) {
        const QString path = folder + u'/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A minimal valid entry. Exec is the lower-cased name, so "Plain" runs "plain", and extra
    // lines join the same group.
    static QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + "\n" + extra;
    }

    QByteArray m_savedDataDirs;
    QString m_home;
    QString m_system;
};

// Runs the event loop until the index has published a reading after `generation`.
bool awaitReading(const XdgDesktopAppIndex& index, int generation, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    // Any newer generation ends the wait, so more than one reading may have been published by
    // then.
    while (index.generation() <= generation) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        // Readings are published through this thread's event loop. Sleeping here instead would
        // wait in vain.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Keeps the order of the entries, so comparing the result checks the sorting too.
QStringList ids(const std::vector<DesktopEntry>& entries) {
    QStringList result;
    for (const auto& entry : entries) {
        result.append(entry.id);
    }
    return result;
}

} // namespace

TEST_F(XdgDesktopAppIndexTest, EarlierFoldersHideLaterOnesAndDeletedEntriesDisappear) {
    write(m_home, QStringLiteral("editor.desktop"), app("HomeEditor"));
    write(m_system, QStringLiteral("editor.desktop"), app("SystemEditor"));
    write(m_system, QStringLiteral("gone.desktop"), app("Gone"));
    // Hidden=true marks an entry as deleted. It also has to hide the system's valid entry with the
    // same id.
    write(m_home, QStringLiteral("gone.desktop"), "[Desktop Entry]\nHidden=true\n");
    // The subfolder becomes part of the id: kde/viewer.desktop is "kde-viewer". NoDisplay keeps
    // the entry in the index and only marks it.
    write(m_system, QStringLiteral("kde/viewer.desktop"), app("Viewer", "NoDisplay=true\n"));
    // This entry and the two after it must drop out: its program does not exist, a link is no
    // application, and the last file is no desktop entry.
    write(m_system, QStringLiteral("missing.desktop"), app("Missing", "TryExec=/nonexistent/program\n"));
    write(m_system, QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=L\n");
    write(m_system, QStringLiteral("broken.desktop"), "\xff\xfe\x00garbage");

    XdgDesktopAppIndex index;
    ASSERT_TRUE(awaitReading(index, 0));
    EXPECT_EQ(ids(index.entries()), QStringList({QStringLiteral("editor"), QStringLiteral("kde-viewer")}));
    EXPECT_EQ(index.entry(QStringLiteral("editor"))->name, QStringLiteral("HomeEditor"));
    EXPECT_EQ(index.entry(QStringLiteral("editor"))->filePath, m_home + QStringLiteral("/editor.desktop"));
    EXPECT_TRUE(index.entry(QStringLiteral("kde-viewer"))->noDisplay);
    EXPECT_FALSE(index.entry(QStringLiteral("gone")));

    write(m_system, QStringLiteral("later.desktop"), app("Later"));
    // A new file on disk changes nothing until the next reading is published.
    EXPECT_FALSE(index.entry(QStringLiteral("later")));
    index.reload();
    ASSERT_TRUE(awaitReading(index, 1));
    EXPECT_TRUE(index.entry(QStringLiteral("later")));
}

TEST_F(XdgDesktopAppIndexTest, WindowsMapByClassThenIdThenExecutable) {
    // The windows below carry this test's own pid, so their executable is the test program. The
    // canonical path keeps links from spoiling the comparison.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    write(m_home, QStringLiteral("byclass.desktop"), app("ByClass", "StartupWMClass=Special\n"));
    write(m_home, QStringLiteral("plain.desktop"), app("Plain"));
    // Names the program through TryExec only, since its Exec is just "hiddenexe".
    write(m_home, QStringLiteral("hiddenexe.desktop"), app("HiddenExe", "NoDisplay=true\nTryExec=" + self.toUtf8() + "\n"));
    // The quotes and the %U have to be taken off before the program can be compared.
    write(m_home, QStringLiteral("byexe.desktop"), "[Desktop Entry]\nType=Application\nName=ByExe\nExec=\"" + self.toUtf8() + "\" %U\n");
    XdgDesktopAppIndex index;
    ASSERT_TRUE(awaitReading(index, 0));
    const std::int32_t pid = getpid();

    auto keyOf = [&](const QString& instance, const QString& wmClass, std::optional<std::int32_t> windowPid) {
        return index.appKeyOf(WindowInfo{1, windowPid, instance, wmClass});
    };
    // The pid alone would lead to byexe, so this shows that the class comes first.
    EXPECT_EQ(keyOf(QStringLiteral("special"), QStringLiteral("Special"), pid), QStringLiteral("byclass"));
    EXPECT_EQ(keyOf(QStringLiteral("Special"), QStringLiteral("Other"), pid), QStringLiteral("byclass")); // the instance is tried after the class
    EXPECT_EQ(keyOf(QStringLiteral("plain"), QStringLiteral("Plain"), pid), QStringLiteral("plain"));       // id, exact before case-insensitive
    EXPECT_EQ(keyOf(QStringLiteral("x"), QStringLiteral("unknown"), pid), QStringLiteral("byexe"));          // a shown entry wins over NoDisplay
    EXPECT_EQ(index.applicationOf(WindowInfo{1, pid, QStringLiteral("x"), QStringLiteral("unknown")}).executablePath, self);

    // The candidates are removed one at a time, so that each later choice becomes visible.
    QFile::remove(m_home + QStringLiteral("/byexe.desktop"));
    index.reload();
    ASSERT_TRUE(awaitReading(index, 1));
    EXPECT_EQ(keyOf(QStringLiteral("x"), QStringLiteral("unknown"), pid), QStringLiteral("hiddenexe"));
    QFile::remove(m_home + QStringLiteral("/hiddenexe.desktop"));
    index.reload();
    ASSERT_TRUE(awaitReading(index, 2));
    // With no entry left, the key is made from the path of the executable.
    EXPECT_EQ(keyOf(QStringLiteral("x"), QStringLiteral("unknown"), pid), QStringLiteral("exec:") + self);
    EXPECT_EQ(keyOf(QStringLiteral("x"), QStringLiteral("unknown"), std::nullopt), std::nullopt);
    // Higher than any pid Linux hands out, so there is no process to ask for its executable.
    EXPECT_EQ(keyOf(QStringLiteral("x"), QStringLiteral("unknown"), 0x7ffffff0), std::nullopt);
}

// Only regular files are read: a FIFO (named as an entry or behind a link), a device or a socket is
// passed over without being opened for reading, so nothing holds the reading up.
TEST_F(XdgDesktopAppIndexTest, EntriesThatAreNotRegularFilesArePassedOverWithoutBlocking) {
    write(m_home, QStringLiteral("real.desktop"), app("Real"));
    write(m_home, QStringLiteral("target.desktop"), app("Target"));
    // Outside the applications folders, so it is reached only through the link made below.
    const QString fifo = test::TemporaryXdgFolders::root() + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_home + QStringLiteral("/fifo.desktop")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, m_home + QStringLiteral("/linked-fifo.desktop")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/tty"), m_home + QStringLiteral("/terminal.desktop")));
    // A read from this device would never come to an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), m_home + QStringLiteral("/zero.desktop")));
    // A link to a regular file is a proper entry, under the link's own name.
    ASSERT_TRUE(QFile::link(m_home + QStringLiteral("/target.desktop"), m_home + QStringLiteral("/linked.desktop")));

    // On its own thread, so that a reading that blocks fails the test instead of hanging it.
    auto done = std::make_shared<std::promise<QStringList>>();
    std::future<QStringList> result = done->get_future();
    // The folders are looked up here, before the thread starts, because TearDown changes the
    // variable. The thread is detached and may outlive the test, so it owns a share of the promise
    // and refers to no local variable.
    std::thread([folders = XdgDesktopAppIndex::applicationFolders(), done] {
        QStringList found;
        const auto snapshot = XdgDesktopAppIndex::Snapshot::read(folders);
        for (const auto& indexed : snapshot->entries) {
            found.append(indexed.entry.id);
        }
        done->set_value(found);
    }).detach();
    const bool finished = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Opening a FIFO for writing releases a reader stuck in open, and closing it gives that reader
    // the end of the file. With O_NONBLOCK the open fails at once when nobody is reading.
    if (!finished) {
        for (const QString& path : {fifo, m_home + QStringLiteral("/fifo.desktop")}) {
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK)); // let the reader go
        }
    }
    ASSERT_TRUE(finished) << "the reading blocked on an entry that is not a regular file";
    EXPECT_EQ(result.get(), (QStringList{QStringLiteral("linked"), QStringLiteral("real"), QStringLiteral("target")}));
}

TEST_F(XdgDesktopAppIndexTest, AnIndexGoneWhileItReadsDropsTheReading) {
    for (int i = 0; i < 200; ++i) {
        // Many files make it likely that the first index is still reading when it is destroyed.
        write(m_system, QStringLiteral("app%1.desktop").arg(i), app("App" + QByteArray::number(i)));
    }
    { XdgDesktopAppIndex index; }
    // A later index still gets its own reading, and nothing of the first one lands on it.
    XdgDesktopAppIndex later;
    ASSERT_TRUE(awaitReading(later, 0));
    // A reading of the first index delivered here would have made this 2.
    EXPECT_EQ(later.generation(), 1);
    // Runs what is still queued, so that a late delivery to the destroyed index would show within
    // this test.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

TEST_F(XdgDesktopAppIndexTest, ReadsOffTheMainThreadAndAnswersFromAnEmptySnapshotUntilThen) {
    for (int i = 0; i < 400; ++i) {
        write(m_system, QStringLiteral("app%1.desktop").arg(i), app("App" + QByteArray::number(i)));
    }
    const QThread* mainThread = QThread::currentThread();
    XdgDesktopAppIndex index;
    // Nothing has been published yet: the look-ups answer at once, as if there were no entries.
    EXPECT_EQ(index.generation(), 0);
    EXPECT_TRUE(index.entries().empty());
    EXPECT_FALSE(index.entry(QStringLiteral("app1")));
    EXPECT_EQ(index.applicationOf(WindowInfo{1, std::nullopt, QStringLiteral("app1"), QStringLiteral("App1")}).desktopId, std::nullopt);
    EXPECT_FALSE(index.loaded().isFinished());

    ASSERT_TRUE(awaitReading(index, 0));
    EXPECT_TRUE(index.loaded().isFinished());
    EXPECT_EQ(index.entries().size(), 400u);
    EXPECT_EQ(index.applicationOf(WindowInfo{1, std::nullopt, QStringLiteral("app1"), QStringLiteral("App1")}).desktopId, QStringLiteral("app1"));
    EXPECT_EQ(QThread::currentThread(), mainThread);

    // A snapshot taken before a new reading stays whole. The reading is told once, by readings()
    // alone: the index has no signal of its own.
    const auto before = index.snapshot();
    int told = 0;
    // Counts the announcements from here on, so the first reading is not included.
    QObject::connect(&index.readings(), &DesktopAppReadings::published, [&] { ++told; });
    index.reload();
    ASSERT_TRUE(awaitReading(index, 1));
    EXPECT_EQ(before->entries.size(), 400u);
    // A new reading replaces the snapshot as a whole. The old one stays valid while it is held.
    EXPECT_NE(before, index.snapshot());
    EXPECT_EQ(told, 1);
    const QMetaObject& own = XdgDesktopAppIndex::staticMetaObject;
    // The method list begins with those inherited from QObject, signals included, so the check
    // starts behind them.
    for (int i = QObject::staticMetaObject.methodCount(); i < own.methodCount(); ++i) {
        EXPECT_NE(own.method(i).methodType(), QMetaMethod::Signal) << own.method(i).methodSignature().toStdString();
    }
}

TEST_F(XdgDesktopAppIndexTest, ChangesInTheFoldersAreReadOnceTheySettle) {
    // The home folder does not exist yet: its creation is noticed too.
    write(m_system, QStringLiteral("first.desktop"), app("First"));
    XdgDesktopAppIndex index;
    ASSERT_TRUE(awaitReading(index, 0));
    EXPECT_TRUE(index.entry(QStringLiteral("first")));

    // A burst of changes gives one reading.
    for (int i = 0; i < 5; ++i) {
        // The event loop does not run between these writes, so all five fall into one settling
        // period.
        write(m_system, QStringLiteral("burst%1.desktop").arg(i), app("Burst"));
    }
    ASSERT_TRUE(awaitReading(index, 1));
    EXPECT_TRUE(index.entry(QStringLiteral("burst4")));
    // Expected to time out, so its result is not checked. The wait gives a surplus reading time to
    // appear.
    awaitReading(index, 2, XdgDesktopAppIndex::changeSettleMs + 300);
    EXPECT_EQ(index.generation(), 2);

    // The subfolder is new as well, so it has to be noticed through its parent.
    write(m_system, QStringLiteral("kde/nested.desktop"), app("Nested"));
    ASSERT_TRUE(awaitReading(index, 2));
    write(m_system, QStringLiteral("kde/deeper.desktop"), app("Deeper"));
    ASSERT_TRUE(awaitReading(index, 3)) << "a new subfolder is watched from then on";
    EXPECT_TRUE(index.entry(QStringLiteral("kde-deeper")));

    write(m_home, QStringLiteral("mine.desktop"), app("Mine"));
    ASSERT_TRUE(awaitReading(index, 4));
    // The new folder may be read before the file in it is noticed, in which case one more reading
    // is allowed.
    ASSERT_TRUE(index.entry(QStringLiteral("mine")) || awaitReading(index, 5)) << "the created home folder is read";
    EXPECT_TRUE(index.entry(QStringLiteral("mine")));
}
