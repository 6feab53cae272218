#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/LaunchGate.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QCoreApplication>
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

// The lock's holder is a copy of the program that does not answer yet: one still starting (not yet
// listening), or one ending (no longer listening, the lock held until its quit has settled). The
// launch asks again until that copy answers, or runs once it has ended; a copy silent past the bound
// fails the launch.
TEST(LaunchGate, ACopyThatDoesNotAnswerYetIsWaitedFor) {
    struct Case {
        const char* name;
        int answersAtAsk;    // 0: never
        int endsAtAsk;       // 0: never
        bool isCopy;
        int status;
        int asks;            // -1: as many as fit the bound
        int runs;
    };
    const Case cases[] = {
        {"a copy starting answers at the third ask", 3, 0, true, 0, 3, 0},
        {"a copy ending lets go of the lock at the third ask", 0, 3, true, 7, 3, 1},
        {"a copy that stays silent: given up at the bound", 0, 0, true, 1, -1, 0},
        {"another program holding the lock: not waited for", 0, 0, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SingleInstanceLock> running(std::in_place, gateLockPath());
        ASSERT_EQ(running->acquire(), SingleInstanceLock::Outcome::acquired);
        GateRecord record;
        LaunchGate::Steps steps = recordingSteps(record, false, 7);
        steps.askRunningCopy = [&](const QString& lockPath) {
            record.asked << lockPath;
            if (int(record.asked.size()) == c.endsAtAsk) {
                running.reset();
            }
            return int(record.asked.size()) == c.answersAtAsk;
        };
        std::optional<qint64> holderAsked;
        steps.isCopy = [&](qint64 pid) {
            holderAsked = pid;
            return c.isCopy;
        };
        steps.waitLimit = std::chrono::milliseconds(300);
        steps.pause = std::chrono::milliseconds(10);
        SingleInstanceLock lock(gateLockPath());
        EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, steps), c.status);
        if (c.asks >= 0) {
            EXPECT_EQ(record.asked.size(), c.asks);
        } else {
            EXPECT_GT(record.asked.size(), 1);
        }
        EXPECT_EQ(record.runs, c.runs);
        EXPECT_EQ(holderAsked, QCoreApplication::applicationPid()) << "the holder is judged by the process it names";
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
