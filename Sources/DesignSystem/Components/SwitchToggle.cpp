/*
 * Shows a two-state switch whose value changes only through setOn. A click emits toggleRequested
 * with the opposite of m_on and changes nothing itself; if the host agrees, it calls setOn, which
 * updates the checked state and the accessible name and starts the slide. The slide drives
 * m_position, from which paint derives both the knob's place and the blended track colour.
 */
#include "DesignSystem/Components/SwitchToggle.hpp"

#include "DesignSystem/Components/ClickChoice.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"

#include <QAccessible>
#include <QPainter>

namespace tessarune {

SwitchToggle::SwitchToggle(bool isOn, QString onName, QString offName, QColor onFill, QWidget* parent)
    : QAbstractButton(parent), m_on(isOn), m_onName(std::move(onName)), m_offName(std::move(offName)),
      m_onFill(onFill), m_position(isOn ? 1 : 0) {
    setFixedSize(34, 20);
    setFocusPolicy(Qt::TabFocus);
    // paint draws the focus ring itself, when told the switch has the focus.
    FocusRing::setDrawnByControl(this);
    // A check box to a screen reader, checked while on; a click (or the reader's action, or Space)
    // only asks, the host decides (see nextCheckState).
    ClickChoice::make(this, ClickChoice::Kind::checkBox);
    setChecked(m_on);
    setAccessibleName(m_on ? m_onName : m_offName);
    m_slide.setDuration(150);
    m_slide.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        update();
    });
    // nextCheckState does nothing, so m_on still holds the old value here and its negation is the
    // value asked for.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_on); });
}

// An unchanged value returns early, so a host may repeat its state without restarting the slide or
// announcing the name again.
void SwitchToggle::setOn(bool on) {
    if (m_on == on) {
        return;
    }
    m_on = on;
    setChecked(on);
    setAccessibleName(m_on ? m_onName : m_offName);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    m_slide.stop();
    // Starting from the current position and not from 0 or 1 keeps the knob from jumping when the
    // value is reversed in mid-slide.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(on ? 1.0 : 0.0);
    m_slide.start();
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, 34, 20), m_position, m_onFill, m_hovering, hasFocus());
}

void SwitchToggle::paint(QPainter& painter, const QRectF& track, double position, const QColor& onFill, bool hovering,
                         bool focused) {
    const QColor off = withOpacity(LurelColors::textOnLight, 0.16);
    const QColor& on = onFill;
    QColor fill;
    // Alpha is blended along with the colour, since the off track is only 16 % opaque; position 0
    // gives exactly off and 1 exactly onFill.
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * position, off.greenF() + (on.greenF() - off.greenF()) * position,
                 off.blueF() + (on.blueF() - off.blueF()) * position,
                 off.alphaF() + (on.alphaF() - off.alphaF()) * position);
    paintBacking(painter, track, 10, fill, withOpacity(LurelColors::textOnLight, hovering ? 0.22 : 0.1));
    const double knob = 16;
    // On a track 34 wide the knob travels 34 - 4 - 16 = 14, so x runs from 2 to 16 past the left
    // edge and is 9 halfway.
    const double x = track.left() + 2 + (track.width() - 4 - knob) * position;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.2));
    // The shadow sits half a unit lower than the knob, so only a thin dark rim shows beneath the
    // white.
    painter.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter.restore();
    if (focused) {
        paintFocusRing(painter, track, 10);
    }
}

void SwitchToggle::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SwitchToggle::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessarune
