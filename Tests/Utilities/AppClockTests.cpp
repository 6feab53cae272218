/*
 * Compares a clock moved by hand with one that follows real time, both used through the AppClock
 * interface. Sleeping is a coroutine that reports a stop by throwing CancellationError, so two
 * helpers turn each sleep into a plain bool that the tests can check. The tests also fix how odd
 * durations behave: negative, NaN, infinite and too large.
 */
#include "Support/TestEnvironment.hpp"

#include "Utilities/LiveAppClock.hpp"
#include "Utilities/TestAppClock.hpp"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessarune;

namespace {

// The error is caught inside the coroutine: an exception escaping a task never ends test::awaitTask.
QCoro::Task<bool> sleepCancelled(AppClock& clock, double seconds, std::stop_token stop) {
    try {
        co_await clock.sleep(seconds, stop);
        co_return false;
    } catch (const CancellationError&) {
        co_return true;
    }
}

// Runs the sleep to its end; true when it was cancelled.
bool sleepWasCancelled(AppClock& clock, double seconds, std::stop_token stop = {}) {
    // The clock is passed by reference into the coroutine, which is fine because the call waits
    // here until the task has finished.
    return test::awaitTask(sleepCancelled(clock, seconds, stop));
}

} // namespace

TEST(TestAppClock, MovesOnlyWhenAdvancedOrSleptAndNeverWaits) {
    const QDateTime start(QDate(2026, 12, 11), QTime(14, 43, 46), Qt::UTC);
    TestAppClock clock(start);
    EXPECT_EQ(clock.now(), start);
    clock.advance(90);
    EXPECT_EQ(clock.now(), start.addSecs(90));

    // Measures real time, to show that the 10 second sleep below moves the clock without waiting.
    QElapsedTimer elapsed;
    elapsed.start();
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(sleepWasCancelled(clock, 10, stopped.get_token())); // never throws
    EXPECT_LT(elapsed.elapsed(), 1000);
    EXPECT_EQ(clock.now(), start.addSecs(100));

    // Going back 100 s undoes the 90 s advance and the 10 s sleep in now() only. The monotonic
    // reading keeps them and adds the next 0.25 s, giving 90 + 10 + 0.25 s, or 100,250 ms. NaN
    // changes neither.
    clock.advance(-100);
    EXPECT_EQ(clock.now(), start);
    clock.advance(0.25);
    EXPECT_EQ(clock.now(), start.addMSecs(250));
    clock.advance(std::nan(""));
    EXPECT_EQ(clock.now(), start.addMSecs(250));
    // Deadlines read a reading that moving the clock back does not move.
    EXPECT_EQ(clock.monotonicNow(), std::chrono::milliseconds(100'250));
}

TEST(LiveAppClock, ConvertsSecondsToWholeNanosecondsWithinRange) {
    struct Case {
        double seconds;
        std::uint64_t ns;
    };
    // Results saturate at both ends: the largest value is about 1.8e19 ns, so 1e11 s gives this
    // maximum instead of wrapping round.
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {0, 0},
        {1.5, 1'500'000'000},
        {1e-10, 0}, // truncated
        {-1, 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e11, max}, // 1e20 ns does not fit
        {std::numeric_limits<double>::infinity(), max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveAppClock::nanoseconds(c.seconds), c.ns) << c.seconds;
    }
}

TEST(LiveAppClock, SleepsAtLeastTheTimeAskedOnTheMainThread) {
    LiveAppClock clock;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    EXPECT_LE(std::abs(clock.now().msecsTo(before)), 1000);

    QElapsedTimer elapsed;
    elapsed.start();
    // Zero and negative durations count as a normal end, not as a cancellation.
    EXPECT_FALSE(sleepWasCancelled(clock, 0));
    EXPECT_FALSE(sleepWasCancelled(clock, -5));
    EXPECT_LT(elapsed.elapsed(), 1000);

    elapsed.restart();
    EXPECT_FALSE(sleepWasCancelled(clock, 0.05));
    EXPECT_GE(elapsed.elapsed(), 50);
}

TEST(LiveAppClock, AStopEndsTheSleepWithCancellation) {
    LiveAppClock clock;
    std::stop_source already;
    already.request_stop();
    // A stop requested beforehand wins even over a zero-length sleep, unlike with TestAppClock.
    EXPECT_TRUE(sleepWasCancelled(clock, 0, already.get_token()));

    std::stop_source source;
    // The timer fires from this thread's event loop, so the sleep must let that loop run. With an
    // infinite duration, the stop is what ends the wait.
    QTimer::singleShot(20, [&source] { source.request_stop(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(sleepWasCancelled(clock, std::numeric_limits<double>::infinity(), source.get_token()));
    EXPECT_LT(elapsed.elapsed(), 5000);
}
