/*
 * Turns elapsed seconds into animation progress, by a closed-form spring or a timed Bézier curve,
 * and staggers the start of ring items. A MotionCurve forwards to whichever curve it holds; the
 * timed one divides by its duration and passes the linear progress to the easing solver.
 */
#include "DesignSystem/LurelMotion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessarune {

double SpringCurve::value(double seconds) const {
    if (seconds <= 0.0) {
        return 0.0;
    }
    const double omega = 2.0 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // The sine term below makes the spring start from rest. It divides by the damped frequency,
    // which is zero at a damping fraction of 1, hence the separate formula from there on.
    if (zeta < 1.0) {
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * seconds);
        return 1.0 - envelope * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    // Critically damped (an over-damped request is treated the same way).
    return 1.0 - std::exp(-omega * seconds) * (1.0 + omega * seconds);
}

double SpringCurve::settleTime(double tolerance) const {
    const double omega = 2.0 * std::numbers::pi / response;
    // Kept below 1 so that the square root stays above zero. A response of 0.32 with damping 0.78
    // settles in about 0.331 s.
    const double zeta = std::min(dampingFraction, 0.999999);
    // |x(t) - 1| <= e^(-zeta*omega*t) / sqrt(1 - zeta^2) for the under-damped spring.
    return -std::log(tolerance * std::sqrt(1.0 - zeta * zeta)) / (zeta * omega);
}

double TimedCurve::ease(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    // Solve x(s) = t for the curve parameter s by Newton's method, falling back to bisection.
    auto bezier = [](double s, double p1, double p2) {
        const double u = 1.0 - s;
        return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
    };
    auto slope = [](double s, double p1, double p2) {
        const double u = 1.0 - s;
        return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
    };
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, x1, x2) - t;
        if (std::abs(error) < 1e-7) {
            return bezier(s, y1, y2);
        }
        const double d = slope(s, x1, x2);
        // On a nearly flat slope the Newton step would be huge, so bisection takes over.
        if (std::abs(d) < 1e-6) {
            break;
        }
        s = std::clamp(s - error / d, 0.0, 1.0);
    }
    double lo = 0.0, hi = 1.0;
    s = t;
    // Halving works because x never falls as s grows while x1 and x2 lie in 0...1; it also
    // finishes what eight Newton steps left unsolved.
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, x1, x2);
        if (std::abs(x - t) < 1e-9) {
            break;
        }
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2.0;
    }
    return bezier(s, y1, y2);
}

double TimedCurve::value(double seconds) const {
    if (duration <= 0.0) {
        return seconds >= 0.0 ? 1.0 : 0.0;
    }
    return ease(seconds / duration);
}

double MotionCurve::value(double seconds) const {
    return std::visit([seconds](const auto& c) { return c.value(seconds); }, curve);
}

double MotionCurve::duration() const {
    if (const auto* spring = std::get_if<SpringCurve>(&curve)) {
        return spring->settleTime();
    }
    return std::get<TimedCurve>(curve).duration;
}

namespace LurelRevealTiming {

double delay(int order, LurelRevealPhase phase, bool motionSuppressed) {
    if (motionSuppressed) {
        return 0.0;
    }
    // Order 3 opens after 0.033 s and closes after (11 - 3) * 0.005 = 0.04 s; order 20 counts as
    // 11 and closes at once.
    const int c = std::clamp(order, 0, maxOrder);
    if (phase == LurelRevealPhase::opening) {
        return c * LurelMotionTokens::openStaggerInterval;
    }
    return (maxOrder - c) * LurelMotionTokens::closeStaggerInterval;
}

} // namespace LurelRevealTiming
} // namespace tessarune
