/*
 * Keeps a ring's open or closed flag and the stateless maths that turns a change of that flag into
 * an element's look at a given time. The delay and a motion curve give the progress, and
 * lurelRevealForm maps that progress to offset, scale, opacity and rotation. lurelRevealProgress
 * and lurelRevealEnd must use the same delay and curve, or the end time would not match the moment
 * the element stops.
 */
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"

#include <algorithm>

namespace tessarune {

LurelRingRevealState::LurelRingRevealState(bool motionSuppressed, QObject* parent)
    : QObject(parent)
    , m_expanded(motionSuppressed)
    , m_motionSuppressed(motionSuppressed) {}

void LurelRingRevealState::expand() {
    if (!m_expanded) {
        m_expanded = true;
        emit expandedChanged(true);
    }
}

void LurelRingRevealState::collapse() {
    if (m_expanded) {
        m_expanded = false;
        emit expandedChanged(false);
    }
}

LurelRevealForm lurelRevealForm(const LurelRevealSpec& spec, double progress) {
    LurelRevealForm form;
    // Progress is not clamped here, so an overshooting spring carries the element slightly past
    // its place.
    form.offset = spec.collapsedOffset + (spec.expandedOffset - spec.collapsedOffset) * progress;
    form.scale = spec.collapsedScale + (1.0 - spec.collapsedScale) * progress;
    form.opacity = spec.fadesOpacity ? std::clamp(progress, 0.0, 1.0) : 1.0;
    form.rotationDegrees = spec.rotates ? LurelMotionTokens::initialRotationDegrees * (1.0 - progress) : 0.0;
    return form;
}

double lurelRevealDelay(const LurelRevealSpec& spec, bool opening) {
    // Tests for presence, not value, so an explicit delay of 0 still replaces the stagger.
    if (spec.explicitDelay) {
        return *spec.explicitDelay;
    }
    return LurelRevealTiming::delay(spec.order, opening ? LurelRevealPhase::opening : LurelRevealPhase::closing,
                                    false);
}

double lurelRevealProgress(const LurelRevealSpec& spec, bool target, double fromProgress, double seconds,
                           bool motionSuppressed) {
    const double to = target ? 1.0 : 0.0;
    if (motionSuppressed) {
        return to;
    }
    const double elapsed = seconds - lurelRevealDelay(spec, target);
    if (elapsed <= 0) {
        return fromProgress;
    }
    const MotionCurve& curve = target ? LurelMotionTokens::openSpring : LurelMotionTokens::closeAnimation;
    if (elapsed >= curve.duration()) {
        return to;
    }
    // Starting from fromProgress avoids a jump when a motion is reversed: closing from 0.6 with a
    // curve value of 0.5 gives 0.3.
    return fromProgress + (to - fromProgress) * curve.value(elapsed);
}

double lurelRevealEnd(const LurelRevealSpec& spec, bool target, bool motionSuppressed) {
    if (motionSuppressed) {
        return 0;
    }
    const MotionCurve& curve = target ? LurelMotionTokens::openSpring : LurelMotionTokens::closeAnimation;
    return lurelRevealDelay(spec, target) + curve.duration();
}

} // namespace tessarune
