#pragma once

#include "DesignSystem/LurelMotion.hpp"

#include <QTimer>
#include <QVariantAnimation>

namespace tessarune {

// Drives a value along a spring or a timed curve: a QVariantAnimation whose progress is the curve's
// value at the elapsed time, so a spring may overshoot its end value before it settles. The
// animation runs for the curve's duration (a spring until it settles) after an optional delay.
class MotionAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    explicit MotionAnimation(MotionCurve curve, QObject* parent = nullptr);

    const MotionCurve& curve() const { return m_curve; }

    // Starts after `delaySeconds`; with `motionSuppressed` it jumps to the end value at once (one
    // valueChanged and finished, no delay).
    void startAfter(double delaySeconds, bool motionSuppressed = false);
    // Stops a pending or running animation where it is.
    void cancel();

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    MotionCurve m_curve;
    QTimer m_delay;
};

} // namespace tessarune
