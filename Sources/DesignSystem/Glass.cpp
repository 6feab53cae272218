/*
 * Describes glass backings as plain values and paints them in a separate step. The builder
 * functions choose shape, colours, clipping and shadows without touching a painter; paint then
 * works from the bottom up: shadows, material, fill, border and, if asked for, a clip for the
 * content that follows.
 */
#include "DesignSystem/Glass.hpp"

#include "DesignSystem/LurelColors.hpp"

#include <QPainter>

#include <algorithm>

namespace tessarune::Glass {

namespace {

QPainterPath circle(const QRectF& frame) {
    QPainterPath path;
    path.addEllipse(fittedCircle(frame));
    return path;
}

QPainterPath rounded(const QRectF& frame, double radius) {
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    return path;
}

QColor white(double opacity) {
    return LurelColors::rgb8(255, 255, 255, opacity);
}

} // namespace

// A frame 40 by 30 gives a circle 30 across, set in 5 from the left and right.
QRectF fittedCircle(const QRectF& frame) {
    const double side = std::min(frame.width(), frame.height());
    QRectF result(0, 0, side, side);
    result.moveCenter(frame.center());
    return result;
}

QColor materialFill(GlassIntensity intensity) {
    switch (intensity) {
    case GlassIntensity::thin:
        return white(0.45);
    case GlassIntensity::regular:
        return white(0.65);
    case GlassIntensity::thick:
        return white(0.82);
    }
    // Reached only by a value outside the enumerators; it gets the regular opacity.
    return white(0.65);
}

Backing appGlass(const QRectF& frame, GlassIntensity intensity) {
    // The values follow Backing's member order: shape, material, fill, border, clipping, shadows.
    // Reordering the members would change what each builder means.
    return Backing{rounded(frame, 12), materialFill(intensity), std::nullopt, std::nullopt, true, {}};
}

Backing lurelItemGlass(const QRectF& frame) {
    return Backing{circle(frame), materialFill(GlassIntensity::thin), LurelColors::itemGlass, LurelColors::itemBorder,
                   true, LurelShadows::lurelItemShadow(0)};
}

Backing lurelItemGlassHovered(const QRectF& frame) {
    return Backing{circle(frame), materialFill(GlassIntensity::thin), LurelColors::hoverGlass,
                   LurelColors::itemBorderHover, true, LurelShadows::lurelItemHoverShadow(0.08)};
}

Backing lurelCoreGlass(const QRectF& frame) {
    return Backing{circle(frame), std::nullopt, LurelColors::lurelSolidDark, white(0.10), true, {}};
}

Backing lurelTooltipGlass(const QRectF& frame, double shadowOpacity) {
    return Backing{rounded(frame, 9), std::nullopt, LurelColors::lurelSolidDark, white(0.12), false,
                   LurelShadows::lurelTooltipShadow(shadowOpacity)};
}

void paint(QPainter& painter, const Backing& backing) {
    // Comes before any clip set here, which would cut the shadows off at the outline.
    LurelShadows::paint(painter, backing.shape, backing.shadows);
    painter.setRenderHint(QPainter::Antialiasing);
    if (backing.material) {
        painter.fillPath(backing.shape, *backing.material);
    }
    if (backing.fill) {
        painter.fillPath(backing.shape, *backing.fill);
    }
    if (backing.border) {
        // Drawn inside the outline: the shape's interior intersected with a band one point wide.
        painter.save();
        // The 2-wide pen is centred on the outline, and the clip removes its outer half, leaving 1
        // inside. Intersecting respects a clip the caller already set, and the save and restore
        // keep this one from reaching a backing that does not clip.
        painter.setClipPath(backing.shape, Qt::IntersectClip);
        QPen pen(*backing.border, 2.0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(backing.shape);
        painter.restore();
    }
    if (backing.clipsContent) {
        painter.setClipPath(backing.shape, Qt::IntersectClip);
    }
}

} // namespace tessarune::Glass
