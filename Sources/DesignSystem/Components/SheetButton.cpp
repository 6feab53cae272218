/*
 * Draws a text button in one of three styles and derives its size from the same font and text it
 * paints. The style chosen at construction selects the insets, the font and the colours, while the
 * pressed and enabled states are read afresh at each paint.
 */
#include "DesignSystem/Components/SheetButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QPainter>

#include <cmath>

namespace tessarune {

SheetButton::SheetButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click, so clicking leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, style == Style::link ? 3 : 8);
}

QSize SheetButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const QSizeF inset = this->inset();
    // Rounded up so that a fractional text width is not cut: a primary title 60.2 wide plus 2 × 16
    // gives 93.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * inset.width())),
            int(std::ceil(metrics.height() + 2 * inset.height()))};
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the backing and the text are dimmed together.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    // Stays invalid for a link, which is how the check below skips the backing.
    QColor fill;
    QColor ink;
    switch (m_style) {
    case Style::primary:
        fill = isDown() ? LurelColors::accentPressed : LurelColors::ringCore;
        ink = LurelColors::textOnAccent;
        break;
    case Style::secondary:
        fill = isDown() ? LurelColors::glassRowHover : LurelColors::glassControlFill;
        ink = withOpacity(LurelColors::textOnLight, 0.75);
        break;
    case Style::link:
        ink = withOpacity(LurelColors::textOnLight, 0.55);
        break;
    }
    if (fill.isValid()) {
        paintBacking(painter, QRectF(rect()), 8, fill);
    }
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

QSizeF SheetButton::inset() const {
    switch (m_style) {
    case Style::primary:
        return {16, 7};
    case Style::secondary:
        return {14, 7};
    case Style::link:
        return {0, 2};
    }
    return {};
}

// Shared by sizeHint() and paintEvent(); a font changed in one place alone would make the measured
// size differ from the drawn text.
QFont SheetButton::labelFont() const {
    return Typography::font(m_style == Style::link ? 11 : 12.5,
                            m_style == Style::primary ? QFont::DemiBold : QFont::Medium);
}

} // namespace tessarune
