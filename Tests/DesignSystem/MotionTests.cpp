/*
 * Pins the numbers behind the ring's motion, then plays them. The stagger delays, the opening
 * spring and the ease-in are checked as functions of order or time, without an event loop. The
 * MotionAnimation tests take their curves from the same LurelMotionTokens: one is played in real
 * time through run(), the other starts suppressed and must end inside the call.
 */
#include "DesignSystem/LurelMotion.hpp"
#include "DesignSystem/MotionAnimation.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tessarune;
using LurelRevealTiming::delay;

// Opening waits 0.011 s per slot, closing 0.005 s per slot counted back from 11: order 3 opens
// after 0.033 s and closes after (11 - 3) * 0.005 = 0.040 s.
TEST(LurelRevealTimingTest, DelaysFollowSlotOrderOpeningAndReverseOrderClosing) {
    const double opening[] = {0, 0.011, 0.022, 0.033, 0.044, 0.055, 0.066, 0.077, 0.088, 0.099, 0.110, 0.121};
    const double closing[] = {0.055, 0.050, 0.045, 0.040, 0.035, 0.030, 0.025, 0.020, 0.015, 0.010, 0.005, 0};
    for (int order = 0; order < 12; ++order) {
        EXPECT_NEAR(delay(order, LurelRevealPhase::opening, false), opening[order], 1e-12) << order;
        EXPECT_NEAR(delay(order, LurelRevealPhase::closing, false), closing[order], 1e-12) << order;
    }
}

TEST(LurelRevealTimingTest, OrdersOutsideTheRingAreClampedAndSuppressedMotionStartsAtOnce) {
    // An order is clamped to 0..11 first: 40 counts as 11, the last to open (0.121 s) and the
    // first to close (0).
    EXPECT_EQ(delay(-3, LurelRevealPhase::opening, false), 0);
    EXPECT_NEAR(delay(40, LurelRevealPhase::opening, false), 0.121, 1e-12);
    EXPECT_EQ(delay(40, LurelRevealPhase::closing, false), 0);
    EXPECT_NEAR(delay(-3, LurelRevealPhase::closing, false), 0.055, 1e-12);
    for (int order : {-5, 0, 6, 11, 99}) {
        for (auto phase : {LurelRevealPhase::opening, LurelRevealPhase::closing}) {
            EXPECT_EQ(delay(order, phase, true), 0) << order;
        }
    }
    // Each total is the longest delay plus one animation: 0.121 + 0.32 s opening, 0.055 + 0.14 s
    // closing.
    EXPECT_NEAR(LurelRevealTiming::totalOpenDuration, 0.441, 1e-12);
    EXPECT_NEAR(LurelRevealTiming::totalCloseDuration, 0.195, 1e-12);
}

TEST(SpringCurveTest, OpeningSpringOvershootsOnceAndSettlesInAboutItsResponse) {
    const SpringCurve spring = LurelMotionTokens::openSpringCurve;
    EXPECT_DOUBLE_EQ(spring.dampingFraction, 0.78);
    EXPECT_EQ(spring.value(0), 0);
    EXPECT_EQ(spring.value(-1), 0);
    // The closed form against a direct evaluation at one instant.
    const double omega = 2 * M_PI / 0.32, zeta = 0.78, wd = omega * std::sqrt(1 - zeta * zeta), t = 0.1;
    EXPECT_NEAR(spring.value(t), 1 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t)),
                1e-12);
    // The curve first peaks at pi / wd, about 0.256 s, at 1 + exp(-zeta * omega * pi / wd), about
    // 1.02, well inside the sampled second.
    double peak = 0;
    for (double s = 0; s < 1; s += 0.001) {
        peak = std::max(peak, spring.value(s));
    }
    EXPECT_GT(peak, 1.005); // a bounce of 0.22 overshoots a little
    EXPECT_LT(peak, 1.05);
    const double settle = spring.settleTime(0.01);
    EXPECT_NEAR(settle, LurelMotionTokens::openSettleApprox, 0.02);
    for (double s = settle; s < settle + 1; s += 0.005) {
        ASSERT_NEAR(spring.value(s), 1.0, 0.01) << s;
    }
}

TEST(TimedCurveTest, EaseInStartsSlowlyAndEndsOnTime) {
    const TimedCurve curve = TimedCurve::easeIn(0.14);
    EXPECT_EQ(curve.value(0), 0);
    // value() takes seconds and stays at 1 past the duration, while ease() takes the elapsed
    // share, 0 to 1.
    EXPECT_NEAR(curve.value(0.14), 1, 1e-9);
    EXPECT_NEAR(curve.value(1), 1, 1e-9);
    EXPECT_NEAR(curve.ease(0.5), 0.3153, 1e-3); // cubic-bezier(0.42, 0, 1, 1) at half time
    double previous = 0;
    for (double t = 0; t <= 1.0; t += 0.01) {
        const double v = curve.ease(t);
        ASSERT_GE(v, previous - 1e-12);
        ASSERT_LE(v, t + 1e-9); // an ease-in never runs ahead of linear time
        previous = v;
    }
    EXPECT_DOUBLE_EQ(LurelMotionTokens::closeAnimation.duration(), 0.14);
}

namespace {
// Returns the values emitted until the animation finishes or 3 s pass. Both signals are connected
// before the start, since a suppressed start finishes inside startAfter.
std::vector<double> run(MotionAnimation& animation, double delaySeconds, bool suppressed, qint64* elapsedMs = nullptr) {
    std::vector<double> values;
    QObject::connect(&animation, &QVariantAnimation::valueChanged, [&](const QVariant& v) { values.push_back(v.toDouble()); });
    QEventLoop loop;
    QObject::connect(&animation, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    animation.startAfter(delaySeconds, suppressed);
    // A finished signal sent before exec() cannot quit the loop, so an animation already stopped
    // with values skips it. Without values it may still be waiting out its delay.
    if (animation.state() != QAbstractAnimation::Stopped || values.empty()) {
        loop.exec();
    }
    if (elapsedMs) {
        *elapsedMs = clock.elapsed();
    }
    return values;
}
} // namespace

TEST(MotionAnimationTest, DrivesAValueAlongTheSpringAfterItsDelay) {
    MotionAnimation animation(LurelMotionTokens::openSpring);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    qint64 elapsed = 0;
    const auto values = run(animation, 0.05, false, &elapsed);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 100.0);
    // The clock also covers the 50 ms delay; 20 ms of slack is left for timer inaccuracy.
    EXPECT_GE(elapsed, 50 + animation.duration() - 20);
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 100.0); // the spring overshoots its end
}

TEST(MotionAnimationTest, SuppressedMotionJumpsToTheEndAtOnce) {
    MotionAnimation animation(LurelMotionTokens::closeAnimation);
    animation.setStartValue(1.0);
    animation.setEndValue(0.0);
    bool finished = false;
    QObject::connect(&animation, &QAbstractAnimation::finished, [&] { finished = true; });
    animation.startAfter(0.5, true);
    EXPECT_TRUE(finished); // no delay and no event loop turn
    EXPECT_EQ(animation.currentValue().toDouble(), 0.0);
}
