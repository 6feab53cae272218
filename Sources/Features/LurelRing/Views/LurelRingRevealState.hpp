#pragma once

#include "DesignSystem/LurelMotion.hpp"

#include <QObject>
#include <QPointF>

#include <optional>

namespace tessarune {

// The opening/closing flag one shown ring shares between its host and every element of the ring.
// Created collapsed when motion is allowed, expanded when it is suppressed (animations off), so a
// suppressed ring is drawn open at once. Main thread only.
class LurelRingRevealState : public QObject {
    Q_OBJECT
public:
    explicit LurelRingRevealState(bool motionSuppressed, QObject* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    bool motionSuppressed() const { return m_motionSuppressed; }

    // Each changes the flag only when it differs, and only then emits expandedChanged.
    void expand();
    void collapse();

signals:
    void expandedChanged(bool isExpanded);

private:
    bool m_expanded;
    bool m_motionSuppressed;
};

// How one ring element moves between its collapsed and expanded forms.
struct LurelRevealSpec {
    int order = 0;                       // sets the stagger
    QPointF expandedOffset;              // from the ring's centre, y downward
    QPointF collapsedOffset;
    double collapsedScale = 1;
    bool fadesOpacity = false;           // collapsed: fully transparent
    bool rotates = false;                // collapsed: turned by -10 degrees
    std::optional<double> explicitDelay; // replaces the stagger in both directions
};

// What the element looks like at a point of its motion.
struct LurelRevealForm {
    QPointF offset;
    double scale = 1;
    double opacity = 1;
    double rotationDegrees = 0;
};

// The element's form at `progress` (0 collapsed, 1 expanded; a spring may pass 1 briefly). Opacity
// is kept within 0...1.
LurelRevealForm lurelRevealForm(const LurelRevealSpec& spec, double progress);

// Seconds before the element starts to move toward `opening` (true) or closing.
double lurelRevealDelay(const LurelRevealSpec& spec, bool opening);

// The element's progress `seconds` after the shared flag changed to `target`, starting from
// `fromProgress` (where it stood at the change). Suppressed motion lands on the target at once.
double lurelRevealProgress(const LurelRevealSpec& spec, bool target, double fromProgress, double seconds,
                           bool motionSuppressed);

// When the element is still, counted from the change (delay plus the curve's duration).
double lurelRevealEnd(const LurelRevealSpec& spec, bool target, bool motionSuppressed);

} // namespace tessarune
