/*
 * Draws a push button from its current state, taking pressed and enabled from QAbstractButton and
 * keeping hover itself. The constructor stores the font, the fixed size policy and the focus
 * ring's shape; sizeHint measures the label with that font, and paintEvent draws into the same
 * rectangle less the bezel inset. The inset is used in all three places, so the ring, the measured
 * size and the painted body agree.
 */
#include "DesignSystem/DesignButton.hpp"

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessarune {

DesignButton::DesignButton(Prominence prominence, const QString& title, bool isEnabled, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent)
    , m_prominence(prominence) {
    setText(title);
    QFont f = Typography::body();
    f.setBold(prominence == Prominence::prominent);
    // Stored on the widget because sizeHint and paintEvent both read font(): a bold label is
    // measured at the weight it is drawn in.
    setFont(f);
    setEnabled(isEnabled);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setShape(this, Radius::md, QMargins(bezelInset, bezelInset, bezelInset, bezelInset));
    // Calling an empty std::function throws, so without an action nothing is connected and a click
    // just emits the signal.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize DesignButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A label 60 wide is raised to 100, giving 100 + 32 + 6 = 138 in width.
    const double label = std::max<double>(minimumLabelWidth, metrics.horizontalAdvance(text()));
    const double width = label + 2 * horizontalPadding + 2 * bezelInset;
    const double height = metrics.height() + 2 * verticalPadding + 2 * bezelInset;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void DesignButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF bezel = QRectF(rect()).adjusted(bezelInset, bezelInset, -bezelInset, -bezelInset);
    QColor fill;
    QColor textColor;
    if (m_prominence == Prominence::prominent) {
        fill = LurelColors::systemAccent();
        // Tested before hover, since the pointer is normally over the button while it is pressed.
        if (isDown()) {
            fill = fill.darker(120);
        } else if (m_hovering && isEnabled()) {
            fill = fill.lighter(108);
        }
        textColor = Qt::white;
    } else {
        fill = isDown() ? LurelColors::glassControlFill : QColor(Qt::white);
        textColor = LurelColors::textOnLight;
    }
    // The bezel's faint shadow, then its body.
    painter.setPen(Qt::NoPen);
    painter.setBrush(LurelColors::hairlineShadow);
    painter.drawRoundedRect(bezel.translated(0, 0.5), Radius::md, Radius::md);
    painter.setBrush(fill);
    if (m_prominence == Prominence::bordered) {
        painter.setPen(QPen(LurelColors::strokeSubtle(), 1));
    }
    // Half a point in on each side, so that the 1-wide border, centred on its path, stays inside
    // the bezel.
    painter.drawRoundedRect(bezel.adjusted(0.5, 0.5, -0.5, -0.5), Radius::md, Radius::md);
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(bezel, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void DesignButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    // The hover colour is chosen during painting, so the flag shows only after a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void DesignButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessarune
