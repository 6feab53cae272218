#pragma once

#include "Utilities/AppClock.hpp"

#include <cstdint>

namespace tessarune {

// The system clock; sleeping waits on a timer of the main loop.
class LiveAppClock : public AppClock {
public:
    QDateTime now() const override;
    std::chrono::nanoseconds monotonicNow() const override;
    // Zero, negative and NaN seconds do not wait; a duration beyond the 64-bit nanosecond range
    // (infinity included) waits as long as that range allows, in practice until cancelled.
    QCoro::Task<> sleep(double seconds, std::stop_token stop = {}) override;

    // Whole nanoseconds of a duration, truncated; 0 for what is not positive, saturated above.
    static std::uint64_t nanoseconds(double seconds);
};

} // namespace tessarune
