/*
 * Draws one symbol as a button and, while focused, a ring around it. The pointer-only flag takes
 * it out of the Tab order and makes both key handlers turn keys away.
 */
#include "DesignSystem/Components/GlyphButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"

#include <QKeyEvent>
#include <QPainter>

namespace tessarune {

GlyphButton::GlyphButton(QString symbol, double size, QColor colour, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_size(size), m_colour(colour) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setDrawnByControl(this);
}

void GlyphButton::setPointerOnly(bool pointerOnly) {
    m_pointerOnly = pointerOnly;
    setFocusPolicy(pointerOnly ? Qt::NoFocus : Qt::TabFocus);
    // A new focus policy does not take away focus already held, so it is dropped here.
    if (pointerOnly && hasFocus()) {
        clearFocus();
    }
}

QSize GlyphButton::glyphSize(double size) {
    // Rounded up, so a side of 13.2 gives a square of 14 and the symbol is not clipped.
    const int side = qCeil(LurelIconRenderer::symbolSide(Typography::font(size)));
    return {side, side};
}

QSize GlyphButton::sizeHint() const {
    return glyphSize(m_size);
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_colour);
    if (hasFocus()) {
        paintFocusRing(painter, QRectF(rect()), 4);
    }
}

void GlyphButton::keyPressEvent(QKeyEvent* event) {
    if (m_pointerOnly) {
        // An ignored key goes on to the parent widget, which can act on it.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GlyphButton::keyReleaseEvent(QKeyEvent* event) {
    if (m_pointerOnly) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

} // namespace tessarune
