/*
 * Measures its title in the same font it paints with, so the fixed size it reports fits the text
 * plus padding. Clicks and keys are left to QAbstractButton.
 */
#include "DesignSystem/Components/InspectorButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessarune {

InspectorButton::InspectorButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the focus ring the same corner radius as the painted box.
    FocusRing::setShape(this, radius);
}

QFont InspectorButton::titleFont() {
    return withEmojiFallback(Typography::font(11, QFont::Medium));
}

QSize InspectorButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // Rounded up so that no fraction of the text is lost: a title 40.3 wide gives 40.3 + 18 =
    // 58.3, so 59.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * paddingX)),
                 int(std::ceil(metrics.height() + 2 * paddingY)));
}

// Equal to the hint, so a tight layout does not squeeze the title.
QSize InspectorButton::minimumSizeHint() const { return sizeHint(); }

void InspectorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), radius, LurelColors::glassControlFill,
                 withOpacity(LurelColors::textOnLight, 0.1));
    painter.setFont(titleFont());
    painter.setPen(LurelColors::textOnLight);
    // Only the sides are inset; the height needs no inset because the text is centred.
    painter.drawText(QRectF(rect()).adjusted(paddingX, 0, -paddingX, 0), Qt::AlignCenter, text());
}

} // namespace tessarune
