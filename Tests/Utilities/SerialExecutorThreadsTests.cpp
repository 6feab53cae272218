#include "Support/ThreadNames.hpp"
#include "Utilities/SerialExecutor.hpp"
#include "Utilities/WorkersEnded.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <optional>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessarune;

namespace {

QStringList serialThreadNames() {
    return test::threadNames();
}

template <class Condition>
bool serialWaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

SerialExecutorOptions quickLinger() {
    SerialExecutorOptions options;
    options.linger = std::chrono::milliseconds(50);
    return options;
}

} // namespace

// Many threads submit to several executors at once: each executor runs one job at a time, each
// submitter's jobs in the order it gave them, and once the work drains no worker thread is left.
TEST(SerialExecutorThreads, KeepsEachQueueSerialUnderConcurrentSubmitsAndLeavesNoThreadWhenDrained) {
    constexpr int executorCount = 4;
    constexpr int submitterCount = 6;
    constexpr int jobsPerSubmitter = 300;
    struct Queue {
        std::unique_ptr<SerialExecutor> executor;
        std::atomic<int> inFlight{0};
        std::atomic<int> overlaps{0};
        std::mutex seenMutex;
        std::array<std::vector<int>, submitterCount> seen; // per submitter, in run order
    };
    std::array<Queue, executorCount> queues;
    for (int q = 0; q < executorCount; ++q) {
        queues[q].executor = std::make_unique<SerialExecutor>(QStringLiteral("drainq%1").arg(q), quickLinger());
    }
    std::vector<std::thread> submitters;
    for (int s = 0; s < submitterCount; ++s) {
        submitters.emplace_back([&queues, s] {
            for (int i = 0; i < jobsPerSubmitter; ++i) {
                Queue& queue = queues[(s + i) % executorCount];
                queue.executor->run([&queue, s, i] {
                    if (++queue.inFlight != 1) {
                        ++queue.overlaps;
                    }
                    {
                        std::lock_guard lock(queue.seenMutex);
                        queue.seen[s].push_back(i);
                    }
                    if (i % 50 == 0) {
                        QThread::usleep(200); // lets the other submitters pile up behind it
                    }
                    --queue.inFlight;
                });
                if (i % 97 == 0) {
                    // Now and then past the linger, so that workers end and new ones start mid-stream.
                    QThread::msleep(60);
                }
            }
        });
    }
    for (auto& submitter : submitters) {
        submitter.join();
    }
    const auto allRan = [&queues] {
        int total = 0;
        for (auto& queue : queues) {
            std::lock_guard lock(queue.seenMutex);
            for (const auto& fromOne : queue.seen) {
                total += int(fromOne.size());
            }
        }
        return total == submitterCount * jobsPerSubmitter;
    };
    ASSERT_TRUE(serialWaitUntil(allRan));
    for (auto& queue : queues) {
        EXPECT_EQ(queue.overlaps.load(), 0);
        for (const auto& fromOne : queue.seen) {
            EXPECT_TRUE(std::is_sorted(fromOne.begin(), fromOne.end()));
        }
    }
    const auto noWorkerLeft = [] {
        return serialThreadNames().filter(QStringLiteral("drainq")).isEmpty();
    };
    EXPECT_TRUE(serialWaitUntil(noWorkerLeft)) << serialThreadNames().join(QLatin1Char(' ')).toStdString();
    for (auto& queue : queues) {
        EXPECT_EQ(queue.executor->thread(), nullptr);
    }
}

// The hook that drops thread-bound state runs on the ending worker, in order with the jobs; the next
// job gets a new thread, and a kept executor never lets its thread go.
TEST(SerialExecutorThreads, RunsTheEndHookOnTheLeavingWorkerAndStartsAfreshForLaterWork) {
    std::mutex mutex;
    std::vector<QString> events;
    auto record = [&](const QString& what) {
        std::lock_guard lock(mutex);
        events.push_back(what + QLatin1Char('@') + QString::number(quintptr(QThread::currentThread())));
    };
    SerialExecutorOptions options = quickLinger();
    options.beforeThreadEnds = [&] { record(QStringLiteral("end")); };
    SerialExecutor executor(QStringLiteral("hookq"), options);
    SerialExecutorOptions keptOptions = quickLinger();
    keptOptions.keepsThread = true;
    SerialExecutor kept(QStringLiteral("keptq"), keptOptions);
    kept.run([] {}).waitForFinished();
    QThread* const keptThread = kept.thread();

    executor.run([&] { record(QStringLiteral("first")); }).waitForFinished();
    ASSERT_TRUE(serialWaitUntil([&] { return executor.thread() == nullptr; }));
    executor.run([&] { record(QStringLiteral("second")); }).waitForFinished();

    std::lock_guard lock(mutex);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].startsWith(QStringLiteral("first@")));
    EXPECT_EQ(events[1], QStringLiteral("end@") + events[0].section(QLatin1Char('@'), 1));
    EXPECT_TRUE(events[2].startsWith(QStringLiteral("second@")));
    // The kept executor outlived several lingers of the other one on its one thread.
    EXPECT_NE(keptThread, nullptr);
    EXPECT_EQ(kept.thread(), keptThread);
    EXPECT_TRUE(serialThreadNames().contains(QStringLiteral("keptq")));
}

// Once the last executor with a worker lets its thread end, the process-wide hook runs once, on the
// main thread's loop; not while another executor still holds its worker.
TEST(SerialExecutorThreads, TellsTheMainLoopOnceTheLastWorkerHasEnded) {
    int told = 0;
    Qt::HANDLE toldOn = nullptr;
    setWhenAllWorkersEnded([&] {
        ++told;
        toldOn = QThread::currentThreadId();
    });
    {
        SerialExecutor quick(QStringLiteral("hook-quick"), quickLinger());
        SerialExecutorOptions lingering;
        lingering.linger = std::chrono::milliseconds(1500);
        SerialExecutor slow(QStringLiteral("hook-slow"), lingering);
        slow.run([] {}).waitForFinished();
        quick.run([] {}).waitForFinished();
        ASSERT_TRUE(serialWaitUntil([&] { return quick.thread() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 0) << "the other executor still holds its worker";
        EXPECT_TRUE(serialWaitUntil([&] {
            QCoreApplication::processEvents();
            return told == 1;
        }));
        EXPECT_EQ(toldOn, QThread::currentThreadId());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    setWhenAllWorkersEnded({});
}

// A group's finish waits for what each executor made while it collected has queued, the job under
// way included, then for its thread's end however long it would linger (its end hook run); an
// executor made outside, or one that keeps its thread, keeps it; one gone since is passed over. The
// group counts only its own executors' threads.
TEST(SerialExecutorThreads, AGroupFinishesEveryExecutorMadeWhileItCollected) {
    SerialExecutorOptions lingering;
    lingering.linger = std::chrono::hours(1);
    std::atomic<int> endHooks{0};
    SerialExecutorOptions withHook = lingering;
    withHook.beforeThreadEnds = [&] { ++endHooks; };
    SerialExecutorOptions kept;
    kept.keepsThread = true;

    SerialExecutorGroup group;
    std::optional<SerialExecutor> member;
    std::optional<SerialExecutor> keptMember;
    std::optional<SerialExecutor> gone;
    {
        const SerialExecutorGroup::Collecting collecting(group);
        member.emplace(QStringLiteral("group-member"), withHook);
        keptMember.emplace(QStringLiteral("group-kept"), kept);
        gone.emplace(QStringLiteral("group-gone"), lingering);
    }
    SerialExecutor outsider(QStringLiteral("group-outside"), lingering);
    gone.reset();

    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    member->run([&started, released, &ran] {
        started.set_value();
        released.wait();
        ++ran;
    });
    member->run([&ran] { ++ran; });
    keptMember->run([&ran] { ++ran; });
    outsider.run([] {}).waitForFinished();
    started.get_future().wait();
    QThread* const memberThread = member->thread();
    ASSERT_NE(memberThread, nullptr);
    EXPECT_EQ(group.working(), 2);
    std::thread releasing([&release] { release.set_value(); });

    group.finishAll();
    releasing.join();
    EXPECT_EQ(ran.load(), 3) << "every job queued on a member ran";
    EXPECT_EQ(member->thread(), nullptr);
    EXPECT_TRUE(memberThread->isFinished()) << "its thread was waited for";
    EXPECT_EQ(endHooks.load(), 1);
    EXPECT_NE(keptMember->thread(), nullptr) << "a thread that holds what cannot be reopened stays";
    EXPECT_EQ(group.working(), 1) << "the kept one";
    EXPECT_NE(outsider.thread(), nullptr) << "not of the group";

    member->run([&ran] { ++ran; }).waitForFinished();
    EXPECT_EQ(ran.load(), 4) << "a later job starts a new thread";
}
