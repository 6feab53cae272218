#include "DesignSystem/MotionAnimation.hpp"

#include <cmath>

namespace tessarune {

MotionAnimation::MotionAnimation(MotionCurve curve, QObject* parent)
    : QVariantAnimation(parent)
    , m_curve(std::move(curve)) {
    setEasingCurve(QEasingCurve::Linear);
    setDuration(std::max(1, static_cast<int>(std::lround(m_curve.duration() * 1000.0))));
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] { start(); });
}

void MotionAnimation::startAfter(double delaySeconds, bool motionSuppressed) {
    cancel();
    if (motionSuppressed) {
        // Run to the end at once: jumping the current time reports the end value, then finishes.
        start();
        setCurrentTime(duration());
        return;
    }
    const int delayMs = static_cast<int>(std::lround(delaySeconds * 1000.0));
    if (delayMs <= 0) {
        start();
    } else {
        m_delay.start(delayMs);
    }
}

void MotionAnimation::cancel() {
    m_delay.stop();
    stop();
}

QVariant MotionAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    const double seconds = progress * duration() / 1000.0;
    // The last frame lands exactly on the end value, whatever is left of a spring's motion.
    const double value = progress >= 1.0 ? 1.0 : m_curve.value(seconds);
    return QVariantAnimation::interpolated(from, to, value);
}

} // namespace tessarune
