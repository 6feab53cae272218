#pragma once

#include "DesignSystem/Shadows.hpp"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace tessarune {

enum class GlassIntensity { thin, regular, thick };

// Glass backings painted behind content. The platform material blurs what lies behind a window;
// without a compositor there is nothing to blur, so the material is its translucent fill alone and
// no blur is imitated.
namespace Glass {

// One backing: its shape, the layers from bottom to top, whether content is clipped to the shape,
// and the shadows it casts (painted before the backing, outside the clip).
struct Backing {
    QPainterPath shape;
    std::optional<QColor> material; // the translucent material layer
    std::optional<QColor> fill;     // a colour over the material
    std::optional<QColor> border;   // a 1-point border inside the outline
    bool clipsContent = false;
    std::vector<ShadowSpec> shadows;
};

// The translucent fill standing in for the material of each thickness (light appearance).
QColor materialFill(GlassIntensity intensity);

// The rounded rectangle (radius 12) of appGlass, clipping its content, with no border or shadow.
Backing appGlass(const QRectF& frame, GlassIntensity intensity);
// Circular backings of a ring item, normal and hovered, and of the ring's core: the circle's diameter
// is the frame's shorter side, centred.
Backing lurelItemGlass(const QRectF& frame);
Backing lurelItemGlassHovered(const QRectF& frame);
Backing lurelCoreGlass(const QRectF& frame);
// A rounded rectangle (radius 9) that does not clip; its shadow has the given opacity.
Backing lurelTooltipGlass(const QRectF& frame, double shadowOpacity);

// Paints shadows and layers. When the backing clips, the painter is left clipped to its shape so
// that the content painted next is cut off at the outline; save and restore around it.
void paint(QPainter& painter, const Backing& backing);

// The largest circle that fits in `frame`, centred.
QRectF fittedCircle(const QRectF& frame);

} // namespace Glass
} // namespace tessarune
