#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/LaunchGate.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;

namespace launch_gate_tests {

struct GateRecord {
    QStringList asked; // lock paths the running copy was asked with
    int runs = 0;
    std::optional<SingleInstanceLock::Outcome> lockSeenWhileRunning;
};

LaunchGate::Steps recordingSteps(GateRecord& record, bool answers, int runStatus) {
    return {[&record, answers](const QString& lockPath) {
                record.asked << lockPath;
                return answers;
            },
            [&record, runStatus](SingleInstanceLock& lock) {
                ++record.runs;
                SingleInstanceLock other(lock.path());
                record.lockSeenWhileRunning = other.acquire();
                return runStatus;
            }};
}

QString gateLockPath() { return test::TemporaryXdgFolders::root() + QStringLiteral("/gate/tessarune.lock"); }

TEST(LaunchGate, AFreeLockRunsThisCopyWithTheLockHeldAndAsksNobody) {
    GateRecord record;
    SingleInstanceLock lock(gateLockPath());
    EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, recordingSteps(record, true, 7)), 7);
    EXPECT_EQ(record.runs, 1);
    EXPECT_EQ(record.lockSeenWhileRunning, SingleInstanceLock::Outcome::heldByAnotherProcess);
    EXPECT_TRUE(record.asked.isEmpty());
}

// Another copy holds the lock: this launch never runs the program (no application object, no
// display); it asks, unless it is a self-test, which may not share the data folder.
TEST(LaunchGate, AHeldLockOnlyAsksTheRunningCopy) {
    struct Case {
        const char* name;
        QStringList arguments;
        bool answers;
        int status;
        bool asks;
    };
    const Case cases[] = {
        {"the running copy hears", {QStringLiteral("tessarune")}, true, 0, true},
        {"the running copy is silent", {QStringLiteral("tessarune")}, false, 1, true},
        {"a self-test", {QStringLiteral("tessarune"), QStringLiteral("--self-test-ring")}, true, 2, false},
    };
    SingleInstanceLock running(gateLockPath());
    ASSERT_EQ(running.acquire(), SingleInstanceLock::Outcome::acquired);
    for (const Case& c : cases) {
        GateRecord record;
        SingleInstanceLock lock(gateLockPath());
        EXPECT_EQ(LaunchGate::launch(c.arguments, lock, recordingSteps(record, c.answers, 7)), c.status) << c.name;
        EXPECT_EQ(record.runs, 0) << c.name;
        EXPECT_EQ(record.asked, c.asks ? QStringList{lock.path()} : QStringList{}) << c.name;
    }
}

TEST(LaunchGate, ALockThatCannotBeTakenEndsTheLaunch) {
    GateRecord record;
    SingleInstanceLock lock(QStringLiteral("/proc/self/no-such-folder/tessarune.lock"));
    EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, recordingSteps(record, true, 7)), 1);
    EXPECT_EQ(record.runs, 0);
    EXPECT_TRUE(record.asked.isEmpty());
}

} // namespace launch_gate_tests
