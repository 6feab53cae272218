#pragma once

#include "Utilities/AppClock.hpp"

#include <QMutex>

namespace tessarune {

// A clock that only moves when told to; sleeping moves it and returns at once.
class TestAppClock : public AppClock {
public:
    explicit TestAppClock(const QDateTime& initial);

    QDateTime now() const override;
    // Moves with every forward advance; moving the clock back leaves it where it is.
    std::chrono::nanoseconds monotonicNow() const override;
    // Moves the clock by `seconds` (negative moves it back), to the millisecond; NaN is ignored.
    void advance(double seconds);
    // Advances by `seconds` without waiting; never throws.
    QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) override;

private:
    mutable QMutex m_lock;
    QDateTime m_currentDate;
    std::chrono::nanoseconds m_monotonic{0};
};

} // namespace tessarune
