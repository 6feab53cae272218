#pragma once

#include <chrono>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <exception>
#include <stop_token>

namespace tessarune {

// A wait was given up because its stop token was triggered.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The time and waiting, behind an interface so that tests can move the clock by hand.
// Used on the main thread; sleep resumes there.
class AppClock {
public:
    virtual ~AppClock() = default;

    virtual QDateTime now() const = 0;
    // A reading that only ever moves forward, for deadlines: wall-clock changes do not move it.
    virtual std::chrono::nanoseconds monotonicNow() const = 0;
    // Returns once `seconds` have passed on this clock; throws CancellationError when `stop` is
    // triggered first (or already was).
    virtual QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) = 0;
};

} // namespace tessarune
