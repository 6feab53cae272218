/*
 * Fills the widget's whole rectangle with one rounded colour on each paint, passing no stroke
 * colour; it keeps no state of its own.
 */
#include "DesignSystem/Components/FilledPanel.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Spacing.hpp"

#include <QPainter>

namespace tessarune {

void FilledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBacking(painter, QRectF(rect()), Radius::md, LurelColors::glassControlFill);
}

} // namespace tessarune
