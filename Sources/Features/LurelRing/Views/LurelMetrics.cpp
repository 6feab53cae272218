#include "Features/LurelRing/Views/LurelMetrics.hpp"

#include "DesignSystem/LurelDimensions.hpp"

#include <algorithm>

namespace tessarune {

namespace {

struct LabelFactors {
    double size;
    double spacing;
};

LabelFactors factorsFor(RingAppearance::LabelDisplay display) {
    switch (display) {
    case RingAppearance::LabelDisplay::iconAndText:
        return {1.22, 1.08};
    case RingAppearance::LabelDisplay::textOnly:
        return {1.12, 1.04};
    case RingAppearance::LabelDisplay::iconOnly:
        break;
    }
    return {1.0, 1.0};
}

} // namespace

LurelMetrics::LurelMetrics(const RingAppearance& appearance, std::optional<LabelDisplay> labelDisplay) {
    const LabelFactors factors = factorsFor(labelDisplay.value_or(appearance.labelDisplay()));
    // The appearance value times the base size first, then the factor.
    itemDiameter = factors.size * (appearance.lurelSize() * LurelDimensions::itemDiameter);
    itemRadius = factors.spacing * (appearance.lurelSpacing() * LurelDimensions::itemRadius);
    itemCorner = std::max(appearance.lurelCorner() * itemDiameter * 0.5, 2.0);
    // The plate reaches 23 pt past the outer tiles, up to a cap.
    plateSize = std::min(2 * (itemDiameter * 0.5 + itemRadius) + LurelDimensions::tooltipOffset, 436.0);
    plateCorner = LurelDimensions::plateCorner;
    showPlate = appearance.background() == RingAppearance::Background::plate;
}

} // namespace tessarune
