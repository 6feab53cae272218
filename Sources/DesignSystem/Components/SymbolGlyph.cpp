/*
 * Draws a fixed symbol through the shared paintSymbol and takes its size from GlyphButton.
 */
#include "DesignSystem/Components/SymbolGlyph.hpp"

#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"

#include <QPainter>

namespace tessarune {

SymbolGlyph::SymbolGlyph(QString symbol, double size, QColor colour, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_size(size), m_colour(colour) {
    // Clicks and pointer moves go to whatever lies beneath, so a glyph placed over a field doesn't
    // block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QSize SymbolGlyph::sizeHint() const {
    return GlyphButton::glyphSize(m_size);
}

void SymbolGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_colour);
}

} // namespace tessarune
