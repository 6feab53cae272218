/*
 * Paints one replaceable symbol in a fixed square whose side is derived from the font size.
 */
#include "DesignSystem/Components/SymbolTile.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"

#include <QPainter>

#include <cmath>

namespace tessarune {

SymbolTile::SymbolTile(double size, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_colour(colour) {
    // A third more than the font size, rounded up: 12 gives 16, and 10 gives 14.
    const int side = int(std::ceil(size * 4 / 3));
    setFixedSize(side, side);
}

void SymbolTile::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_colour);
}

} // namespace tessarune
