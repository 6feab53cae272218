#include "DesignSystem/Components/GlyphButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"

#include <QPainter>

namespace tessarune {

GlyphButton::GlyphButton(QString symbol, double size, QColor colour, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_size(size), m_colour(colour) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize GlyphButton::sizeHint() const {
    const int side = qCeil(LurelIconRenderer::symbolSide(Typography::font(m_size)));
    return {side, side};
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(rect()), m_symbol, m_size, m_colour);
}

} // namespace tessarune
