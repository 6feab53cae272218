#include "Utilities/LiveAppClock.hpp"

#include <QMetaObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tessarune {

namespace {

constexpr std::uint64_t nanosecondsPerMillisecond = 1'000'000;
// A QTimer counts milliseconds in an int; longer waits run as several timers.
constexpr std::uint64_t longestTimerNs =
    std::uint64_t(std::numeric_limits<int>::max()) * nanosecondsPerMillisecond;

} // namespace

QDateTime LiveAppClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

std::chrono::nanoseconds LiveAppClock::monotonicNow() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::uint64_t LiveAppClock::nanoseconds(double seconds) {
    if (!(seconds > 0)) {
        return 0;
    }
    const double ns = seconds * 1e9;
    constexpr double beyondRange = 18446744073709551616.0; // 2^64
    if (ns >= beyondRange) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(ns);
}

QCoro::Task<> LiveAppClock::sleep(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    std::uint64_t remaining = nanoseconds(seconds);
    if (remaining == 0) {
        co_return;
    }

    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // A stop ends the current wait at once; the request may come from any thread.
    std::stop_callback wake(stop, [&timer] {
        QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    });

    while (remaining > 0) {
        const std::uint64_t chunk = std::min(remaining, longestTimerNs);
        // Rounded up, so that the wait is never shorter than asked.
        timer.start(std::chrono::milliseconds((chunk + nanosecondsPerMillisecond - 1) / nanosecondsPerMillisecond));
        co_await timer;
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        remaining -= chunk;
    }
}

} // namespace tessarune
