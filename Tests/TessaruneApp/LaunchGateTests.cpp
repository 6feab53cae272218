#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/LaunchGate.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>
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
            },
            // The holder (this test) plays a copy of the program.
            [](qint64) { return std::optional<QString>(QStringLiteral("tessarune")); }};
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
        LaunchGate::Steps steps = recordingSteps(record, c.answers, 7);
        steps.waitLimit = std::chrono::milliseconds(0); // a silent copy is given up on at its first ask
        EXPECT_EQ(LaunchGate::launch(c.arguments, lock, steps), c.status) << c.name;
        EXPECT_EQ(record.runs, 0) << c.name;
        EXPECT_EQ(record.asked, c.asks ? QStringList{lock.path()} : QStringList{}) << c.name;
    }
}

// The lock's holder is a copy of the program that does not answer yet: one still starting (not yet
// listening), or one ending (no longer listening, the lock held until its quit has settled). The
// launch asks again until that copy answers, or runs once it has ended; a copy silent past the bound
// fails the launch. Another program holding the lock is named as such and not asked at all.
TEST(LaunchGate, ACopyThatDoesNotAnswerYetIsWaitedFor) {
    struct Case {
        const char* name;
        int answersAtAsk;    // 0: never
        int endsAtAsk;       // 0: never
        std::optional<QString> holderName;
        int status;
        int asks;            // -1: as many as fit the bound
        int runs;
        const char* said;
    };
    const Case cases[] = {
        {"a copy starting answers at the third ask", 3, 0, QStringLiteral("tessarune"), 0, 3, 0, "waiting for it"},
        {"a copy ending lets go of the lock at the third ask", 0, 3, QStringLiteral("tessarune"), 7, 3, 1,
         "The copy that held the lock has ended; this one runs"},
        {"a copy that stays silent: given up at the bound", 0, 0, QStringLiteral("tessarune"), 1, -1, 0, "but did not answer"},
        {"a holder that has just ended: asked until the lock is free", 0, 2, std::nullopt, 7, 2, 1, "this one runs"},
        {"another program holding the lock: named, not waited for", 0, 0, QStringLiteral("flock"), 1, 0, 0,
         "is held by another program (process %1, \"flock\"), not by a copy of Tessarune"},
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
        steps.processName = [&](qint64 pid) {
            holderAsked = pid;
            return c.holderName;
        };
        steps.waitLimit = std::chrono::milliseconds(300);
        steps.pause = std::chrono::milliseconds(10);
        SingleInstanceLock lock(gateLockPath());
        LogCapture log;
        EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, steps), c.status);
        if (c.asks >= 0) {
            EXPECT_EQ(record.asked.size(), c.asks);
        } else {
            EXPECT_GT(record.asked.size(), 1);
        }
        EXPECT_EQ(record.runs, c.runs);
        EXPECT_EQ(holderAsked, QCoreApplication::applicationPid()) << "the holder is judged by the process it names";
        const QString said = QString::fromUtf8(c.said).replace(QStringLiteral("%1"), QString::number(QCoreApplication::applicationPid()));
        EXPECT_EQ(log.countContaining(said), 1) << qPrintable(said);
    }
}

std::atomic<bool> waitingSaid = false;
QtMessageHandler previousHandler = nullptr;

void noteWaiting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("waiting for it"))) {
        waitingSaid = true;
    }
    previousHandler(type, context, message);
}

// A copy that takes long to answer: the launch says what it waits for while the ask is still under
// way, then that the copy opens Settings; once said, the waiting is not said again.
TEST(LaunchGate, ALaunchWaitingOnASlowAnswerSaysSoWhileItWaits) {
    SingleInstanceLock running(gateLockPath());
    ASSERT_EQ(running.acquire(), SingleInstanceLock::Outcome::acquired);
    GateRecord record;
    LaunchGate::Steps steps = recordingSteps(record, false, 7);
    steps.processName = [](qint64) { return std::optional<QString>(QStringLiteral("tessarune")); };
    steps.sayWaitingAfter = std::chrono::milliseconds(10);
    LogCapture log;
    waitingSaid = false;
    previousHandler = qInstallMessageHandler(noteWaiting);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
    // Answered only once the launch has said that it waits.
    steps.askRunningCopy = [](const QString&) {
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             !waitingSaid && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return waitingSaid.load();
    };
    SingleInstanceLock lock(gateLockPath());
    EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, steps), 0);
    const QString waiting = QStringLiteral("Tessarune is already running (process %1) and does not answer yet (starting or "
                                           "ending); waiting for it")
                                .arg(QCoreApplication::applicationPid());
    EXPECT_EQ(log.count(waiting), 1);
    EXPECT_EQ(log.countContaining(QStringLiteral("; it opens its Settings window")), 1);
}

TEST(LaunchGate, ALockThatCannotBeTakenEndsTheLaunch) {
    GateRecord record;
    SingleInstanceLock lock(QStringLiteral("/proc/self/no-such-folder/tessarune.lock"));
    EXPECT_EQ(LaunchGate::launch({QStringLiteral("tessarune")}, lock, recordingSteps(record, true, 7)), 1);
    EXPECT_EQ(record.runs, 0);
    EXPECT_TRUE(record.asked.isEmpty());
}

} // namespace launch_gate_tests
