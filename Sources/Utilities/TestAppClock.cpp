/*
 * Holds a wall time and a monotonic time that move together under one mutex, both through
 * advance(). Sleeping is just an advance, so code under test sees the time gone without waiting.
 */
#include "Utilities/TestAppClock.hpp"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarune {

TestAppClock::TestAppClock(const QDateTime& initial)
    : m_currentDate(initial) {}

QDateTime TestAppClock::now() const {
    QMutexLocker locker(&m_lock);
    return m_currentDate;
}

std::chrono::nanoseconds TestAppClock::monotonicNow() const {
    QMutexLocker locker(&m_lock);
    return m_monotonic;
}

void TestAppClock::advance(double seconds) {
    // Rounding keeps products such as 29.9 * 1000 on the whole millisecond.
    const double milliseconds = std::round(seconds * 1000.0);
    if (std::isnan(milliseconds)) {
        return;
    }
    // Kept inside the 64-bit range; QDateTime itself ends far sooner.
    constexpr double limit = 9.0e18;
    const qint64 delta = qint64(std::clamp(milliseconds, -limit, limit));
    QMutexLocker locker(&m_lock);
    m_currentDate = m_currentDate.addMSecs(delta);
    if (delta > 0) {
        // The nanosecond count must not overflow, so the step is cut to the milliseconds still
        // free below its maximum.
        constexpr qint64 msLimit = std::numeric_limits<qint64>::max() / 1'000'000;
        m_monotonic += std::chrono::milliseconds(std::min(delta, msLimit - m_monotonic.count() / 1'000'000));
    }
}

QCoro::Task<> TestAppClock::sleep(double seconds, std::stop_token) {
    advance(seconds);
    co_return;
}

} // namespace tessarune
