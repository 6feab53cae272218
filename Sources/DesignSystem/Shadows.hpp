#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace tessarune {

// One drop shadow: colour (black at some opacity), blur radius and offset, in points.
struct ShadowSpec {
    QColor color;
    double radius = 0;
    QPointF offset;

    bool operator==(const ShadowSpec&) const = default;
    // A shadow of zero opacity draws nothing.
    bool isVisible() const { return color.alpha() > 0; }
};

// The shadows of the design, in the order they are applied.
namespace LurelShadows {
std::vector<ShadowSpec> lurelItemShadow(double opacity);
std::vector<ShadowSpec> lurelItemHoverShadow(double opacity);
std::vector<ShadowSpec> lurelTooltipShadow(double opacity);
std::vector<ShadowSpec> lurelRingShadow();

// Top-leading to bottom-trailing over `rect`, three evenly spaced stops.
QLinearGradient lurelWallpaper(const QRectF& rect);

// Paints the shadows that `shape` casts (the shape itself is not painted). The blur is a Gaussian
// whose standard deviation is half the radius, rendered at the painter's device pixel ratio.
void paint(QPainter& painter, const QPainterPath& shape, const std::vector<ShadowSpec>& shadows);

// How far a shadow reaches beyond its shape on each side, for sizing what hosts it.
double reach(const std::vector<ShadowSpec>& shadows);
} // namespace LurelShadows

} // namespace tessarune
