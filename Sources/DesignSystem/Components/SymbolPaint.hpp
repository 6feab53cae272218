#pragma once

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessarune {

// The font with the colour-emoji family behind it, for text that may hold emoji (names, queries).
QFont withEmojiFallback(QFont font);

// Draws the symbol `name` at a font size of `size` design points, centred in `frame`, in `colour`.
// `parseGlyph` false: a glyph not parsed yet (see SymbolGlyphs::prepare) draws nothing for now.
void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, double size, const QColor& colour,
                 bool parseGlyph = true);
// The symbol drawn as a menu entry's icon: 16 by 16 points, at twice the resolution.
QPixmap symbolPixmap(const QString& name, double size, const QColor& colour);
// The rounded backing of fields and buttons: `radius` corners, filled, with an optional 1 pt border
// drawn inside the edge.
void paintBacking(QPainter& painter, const QRectF& frame, double radius, const QColor& fill,
                  const QColor& stroke = QColor(), double strokeWidth = 1.0);
// The backing of an empty list's placeholder: the field fill with a dashed border (4 on, 3 off) in
// textOnLight at 10 %.
void paintDashedBacking(QPainter& painter, const QRectF& frame, double radius);
// A dashed rounded border drawn inside `frame`'s edge: `dash` points drawn, `gap` points left out,
// butt ends, over an optional fill (invalid: none).
void paintDashedBorder(QPainter& painter, const QRectF& frame, double radius, const QColor& colour, double width,
                       double dash, double gap, const QColor& fill = QColor());

} // namespace tessarune
