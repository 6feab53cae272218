#include "Support/TestEnvironment.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <cstdlib>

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
        SingleInstanceLock lock(path);
        outcome = int(lock.acquire());
    }
    std::_Exit(outcome + 10); // no test report, no teardown: the exit code is the answer
}

TEST(SingleInstanceLock, ASecondProcessFindsTheLockHeldUntilItIsReleased) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/data/Tessarune/tessarune.lock");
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
        SingleInstanceLock sameProcess(path);
        EXPECT_EQ(sameProcess.acquire(), SingleInstanceLock::Outcome::heldByAnotherProcess);
        EXPECT_EQ(sameProcess.holderPid(), QCoreApplication::applicationPid());
    }
    EXPECT_EQ(probe(), int(SingleInstanceLock::Outcome::acquired)) << "released when the holder goes";

    // A lock file left by a process that no longer runs is taken over.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("999999999\ntests_Utilities\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    SingleInstanceLock again(path);
    EXPECT_EQ(again.acquire(), SingleInstanceLock::Outcome::acquired);
}

TEST(SingleInstanceLock, FolderThatCannotBeMadeFails) {
    const QString blocker = test::TemporaryXdgFolders::root() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstanceLock lock(blocker + QStringLiteral("/tessarune.lock"));
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::failed);
}
