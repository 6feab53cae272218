#pragma once

#include <variant>

namespace tessarune {

enum class LurelRevealPhase { opening, closing };

// A spring from 0 to 1 given by its response (the period of the undamped oscillation, seconds)
// and its damping fraction; a blend duration of zero.
struct SpringCurve {
    double response = 0.5;
    double dampingFraction = 0.825;

    // Position at `seconds` after the start; 0 before it, settling on 1.
    double value(double seconds) const;
    // When the motion stays within `tolerance` of 1 from then on (the decay envelope's bound).
    double settleTime(double tolerance = 0.01) const;

    bool operator==(const SpringCurve&) const = default;
};

// A timed curve: a cubic Bézier from (0,0) to (1,1) through two control points, over `duration`.
struct TimedCurve {
    double duration = 0.25;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    // Eased progress at `seconds` after the start (clamped to 0...1).
    double value(double seconds) const;
    // Eased progress for linear progress `t` in 0...1.
    double ease(double t) const;

    static TimedCurve easeIn(double duration) { return {duration, 0.42, 0.0, 1.0, 1.0}; }
    static TimedCurve easeOut(double duration) { return {duration, 0.0, 0.0, 0.58, 1.0}; }
    static TimedCurve easeInOut(double duration) { return {duration, 0.42, 0.0, 0.58, 1.0}; }
    static TimedCurve linear(double duration) { return {duration, 0.0, 0.0, 1.0, 1.0}; }

    bool operator==(const TimedCurve&) const = default;
};

// Either kind of curve, as the animations take them.
struct MotionCurve {
    std::variant<SpringCurve, TimedCurve> curve;

    double value(double seconds) const;
    // How long an animation along this curve runs: a spring until it settles.
    double duration() const;
};

// The constants of the ring's opening and closing motion (seconds unless noted).
namespace LurelMotionTokens {
inline constexpr double openSpringDuration = 0.32;
inline constexpr double openSpringBounce = 0.22;
inline constexpr double openStaggerInterval = 0.011;
inline constexpr double openSettleApprox = 0.32;
inline constexpr double closeDuration = 0.14;
inline constexpr double closeStaggerInterval = 0.005;
inline constexpr double initialScale = 0.4;
inline constexpr double initialOffsetProgress = 0.55;
inline constexpr double initialRotationDegrees = -10;
inline constexpr double coreInitialScale = 0.85;

inline constexpr SpringCurve openSpringCurve{openSpringDuration, 1.0 - openSpringBounce};
inline const MotionCurve openSpring{openSpringCurve};
inline const MotionCurve closeAnimation{TimedCurve::easeIn(closeDuration)};
} // namespace LurelMotionTokens

// When each ring item starts to move.
namespace LurelRevealTiming {
inline constexpr int slotCount = 12;
inline constexpr int maxOrder = slotCount - 1;

// Start delay in seconds of the item in slot `order`: opening runs in slot order, closing in
// reverse; out-of-range orders are clamped; suppressed motion starts everything at once.
double delay(int order, LurelRevealPhase phase, bool motionSuppressed);

// The last item's delay plus its curve (these do not change with suppressed motion).
inline constexpr double totalOpenDuration = maxOrder * LurelMotionTokens::openStaggerInterval +
                                           LurelMotionTokens::openSettleApprox;
inline constexpr double totalCloseDuration = maxOrder * LurelMotionTokens::closeStaggerInterval +
                                            LurelMotionTokens::closeDuration;
} // namespace LurelRevealTiming

} // namespace tessarune
