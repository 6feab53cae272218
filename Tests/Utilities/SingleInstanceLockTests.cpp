/*
 * Checks that a lock file admits one holder at a time, across processes and within one, that
 * leftover files do not block a new holder, and that a holder's death frees the lock. For a second
 * process the test binary starts itself again, filtered down to the probe test, with the lock path
 * passed in the environment. The child answers through its exit code or, when told to hold the
 * lock, through a marker file beside it. Each test uses its own path under the temporary root, so
 * no lock carries over between them.
 */
#include "Support/TestEnvironment.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {
const char* helperVariable = "TESSARUNE_LOCK_PROBE";
}

// Run only inside the child process of the test below: reports what a second process gets.
TEST(SingleInstanceLockProbe, ReportsTheOutcomeThroughTheExitCode) {
    const QString path = qEnvironmentVariable(helperVariable);
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs only as the second process of SingleInstanceLock tests";
    }
    int outcome = 0;
    {
        // The inner scope destroys the lock before _Exit, which runs no destructors.
        SingleInstanceLock lock(path);
        outcome = int(lock.acquire());
        if (qEnvironmentVariableIsSet("TESSARUNE_LOCK_PROBE_HOLD")) {
            // The file is created and closed at once: its existence is the signal. It comes after
            // acquire() has returned, so a parent that sees it knows the attempt is over.
            QFile(path + QStringLiteral(".held")).open(QIODevice::WriteOnly);
            // pause() returns after a handled signal, hence the loop.
            for (;;) {
                pause(); // held until the test kills this process
            }
        }
    }
    std::_Exit(outcome + 10); // no test report, no teardown: the exit code is the answer
}

TEST(SingleInstanceLock, ASecondProcessFindsTheLockHeldUntilItIsReleased) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/data/Tessarune/tessarune.lock");
    // Gives the child's outcome as an int. The offset of 10 keeps it apart from the test runner's
    // own codes: a child that skipped the probe exits with 0 and reads as -10.
    const auto probe = [&] {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(helperVariable), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SingleInstanceLockProbe.*")});
        EXPECT_TRUE(child.waitForFinished(30000));
        return child.exitCode() - 10;
    };
    {
        SingleInstanceLock first(path);
        ASSERT_EQ(first.acquire(), SingleInstanceLock::Outcome::acquired);
        EXPECT_EQ(probe(), int(SingleInstanceLock::Outcome::heldByAnotherProcess));
        // A lock owned by the process as a whole, as fcntl record locks are, would let this second
        // object in; here it must be refused too, and name this process as holder.
        SingleInstanceLock sameProcess(path);
        EXPECT_EQ(sameProcess.acquire(), SingleInstanceLock::Outcome::heldByAnotherProcess);
        EXPECT_EQ(sameProcess.holderPid(), QCoreApplication::applicationPid());
    }
    EXPECT_EQ(probe(), int(SingleInstanceLock::Outcome::acquired)) << "released when the holder goes";

}

// What a power cut, a crash or another machine can leave: a file that nobody holds is free, whatever
// it holds, and the new holder writes its own process id into it.
TEST(SingleInstanceLock, AFileNobodyHoldsIsTakenWhateverItContains) {
    struct Case {
        const char* name;
        QByteArray content;
        QFileDevice::Permissions permissions;
    };
    const QFileDevice::Permissions ownerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The "another host" row carries this test's own live process id, so judging by the id alone
    // would take the file for held.
    const Case cases[] = {
        {"empty", {}, ownerRW},
        {"zeroed", QByteArray(4096, '\0'), ownerRW},
        {"unreadable", "12\n", QFileDevice::Permissions()},
        {"a process that is gone", "999999999\ntests_Utilities\n" + QSysInfo::machineHostName().toUtf8() + "\n", ownerRW},
        {"another host", QByteArray::number(QCoreApplication::applicationPid()) + "\ntessarune\nsome-other-host\n", ownerRW},
        {"binary garbage", QByteArray("\xff\xfe\x01garbage\n\x80", 13), ownerRW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/stale-") + QString::number(&c - cases) +
                             QStringLiteral(".lock");
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(c.content);
        stale.close();
        // Set after writing, because the "unreadable" row takes away the owner's access as well.
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));

        SingleInstanceLock lock(path);
        ASSERT_EQ(lock.acquire(), SingleInstanceLock::Outcome::acquired);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Compares the whole file, so longer old content such as the 4096 zero bytes must be gone,
        // not just overwritten at the start.
        EXPECT_EQ(written.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + "\n");
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }
}

TEST(SingleInstanceLock, AHolderKilledOutrightReleasesTheLock) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/killed.lock");
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(helperVariable), path);
    env.insert(QStringLiteral("TESSARUNE_LOCK_PROBE_HOLD"), QStringLiteral("1"));
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceLockProbe.*")});
    ASSERT_TRUE(holder.waitForStarted());
    // Waits up to 300 × 50 ms, about 15 s, for the marker; waitForFinished serves as the sleep. If
    // the child ends early, the check below fails.
    for (int i = 0; i < 300 && !QFile::exists(path + QStringLiteral(".held")); ++i) {
        holder.waitForFinished(50);
    }
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".held")));
    {
        SingleInstanceLock refused(path);
        EXPECT_EQ(refused.acquire(), SingleInstanceLock::Outcome::heldByAnotherProcess);
        EXPECT_EQ(refused.holderPid(), holder.processId());
    }
    ::kill(pid_t(holder.processId()), SIGKILL);
    // Waits for the child to be gone before locking again, since kill() returns without waiting
    // for the process to end.
    ASSERT_TRUE(holder.waitForFinished(10000));
    SingleInstanceLock taken(path);
    EXPECT_EQ(taken.acquire(), SingleInstanceLock::Outcome::acquired) << "the kernel released the dead holder's lock";
}

// A regular file stands where the lock's folder would have to be, which stops even a user whom
// permission bits would not.
TEST(SingleInstanceLock, FolderThatCannotBeMadeFails) {
    const QString blocker = test::TemporaryXdgFolders::root() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstanceLock lock(blocker + QStringLiteral("/tessarune.lock"));
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::failed);
}
