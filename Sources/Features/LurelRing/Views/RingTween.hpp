#pragma once

#include "DesignSystem/LurelMotion.hpp"

#include <optional>
#include <utility>

namespace tessarune {

// A value moving from `from` to `to` along a curve started at `startAt` (seconds on the view's
// clock); without a curve it stands at `to`.
struct RingTween {
    double from = 0;
    double to = 0;
    double startAt = 0;
    std::optional<MotionCurve> curve;

    double value(double now) const {
        if (!curve) {
            return to;
        }
        const double elapsed = now - startAt;
        if (elapsed <= 0) {
            return from;
        }
        if (elapsed >= curve->duration()) {
            return to;
        }
        return from + (to - from) * curve->value(elapsed);
    }
    bool running(double now) const { return curve && now < startAt + curve->duration(); }
    void retarget(double target, double now, std::optional<MotionCurve> newCurve) {
        from = value(now);
        to = target;
        startAt = now;
        curve = std::move(newCurve);
    }
    void jump(double target) {
        from = to = target;
        curve.reset();
    }
};

} // namespace tessarune
