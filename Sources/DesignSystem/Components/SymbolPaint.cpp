/*
 * Drawing helpers that keep no state but one symbol renderer, created on first use. The backing
 * and border painters wrap their changes in save and restore, so the caller's pen, brush and
 * render hints come back as they were. They also pull strokes in by half the pen width, so the
 * outline stays within the frame.
 */
#include "DesignSystem/Components/SymbolPaint.hpp"

#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessarune {

// A font without a family list is seeded with its single family first; otherwise the emoji family
// would become the only one. Emoji goes last so that it serves just the characters the earlier
// families lack, and it isn't added twice.
QFont withEmojiFallback(QFont font) {
    QStringList families = font.families();
    if (families.isEmpty()) {
        families.append(font.family());
    }
    if (!families.contains(Typography::emojiFamily)) {
        families.append(Typography::emojiFamily);
    }
    font.setFamilies(families);
    return font;
}

void paintSymbol(QPainter& painter, const QRectF& frame, const QString& name, double size, const QColor& colour,
                 bool parseGlyph) {
    static const LurelIconRenderer renderer;
    IconStyle style;
    style.font = Typography::font(size);
    style.foreground = colour;
    style.parseGlyph = parseGlyph;
    renderer.paint(painter, frame, LurelIcon::sfSymbol(name), style);
}

QPixmap symbolPixmap(const QString& name, double size, const QColor& colour) {
    const qreal ratio = 2;
    // The pixmap holds 32 by 32 pixels; with the ratio set, the painter still works in 16 by 16
    // units.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it must be cleared before the symbol is drawn over
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSymbol(painter, QRectF(0, 0, 16, 16), name, size, colour);
    return pixmap;
}

void paintBacking(QPainter& painter, const QRectF& frame, double radius, const QColor& fill, const QColor& stroke,
                  double strokeWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, radius, radius);
    // The default stroke, an invalid colour, ends up here as no border.
    if (stroke.isValid() && stroke.alpha() > 0) {
        const double inset = strokeWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(stroke, strokeWidth));
        // With radius 10 and a stroke of 1, the border path is inset by 0.5 and gets radius 9.5,
        // which keeps both curves concentric.
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

void paintDashedBacking(QPainter& painter, const QRectF& frame, double radius) {
    paintDashedBorder(painter, frame, radius, withOpacity(LurelColors::textOnLight, 0.1), 1, 4, 3,
                      LurelColors::glassFieldFill);
}

void paintDashedBorder(QPainter& painter, const QRectF& frame, double radius, const QColor& colour, double width,
                       double dash, double gap, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = width / 2;
    const QRectF inner = frame.adjusted(inset, inset, -inset, -inset);
    if (fill.isValid() && fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(inner, radius, radius);
    }
    QPen dashed(colour, width);
    // Qt's default square cap would lengthen both ends of a dash by half the pen width and eat
    // into the gaps.
    dashed.setCapStyle(Qt::FlatCap);
    dashed.setJoinStyle(Qt::MiterJoin);
    // For example, width 2 with dash 4 and gap 3 gives the pattern 2, 1.5.
    dashed.setDashPattern({dash / width, gap / width}); // Qt counts dashes in pen widths
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, std::max(0.0, radius - inset), std::max(0.0, radius - inset));
    painter.restore();
}

} // namespace tessarune
