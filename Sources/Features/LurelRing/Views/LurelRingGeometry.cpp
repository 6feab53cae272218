/*
 * Places the ring's elements around its centre and builds the reveal specs that the view animates.
 * The functions keep no state and work in ring points with y downward, so painting, hit testing
 * and accessibility rectangles agree as long as they pass the same metrics. Item and badge
 * positions both start from itemOffset, and their collapsed forms shrink that same vector, so a
 * change to the circle moves them together.
 */
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"

#include "DesignSystem/LurelDimensions.hpp"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tessarune::LurelRingGeometry {

namespace {

// Ranks by how much room the display needs, independent of the enum's own numbering;
// menuLabelDisplay relies on it to compare.
int rankOf(LabelDisplay display) {
    switch (display) {
    case LabelDisplay::iconOnly:
        return 0;
    case LabelDisplay::textOnly:
        return 1;
    case LabelDisplay::iconAndText:
        return 2;
    }
    return 0;
}

// Orders far outside the slots only pick the end of the stagger.
int staggerOrder(int64_t order) {
    return static_cast<int>(std::clamp<int64_t>(order, -1, slotCount));
}

// With a 52 pt tile d is 26 - 9 = 17, which gives (17, 17) for an icon-only menu and (17, -17)
// otherwise.
QPointF badgeShift(const LurelMetrics& metrics, LabelDisplay menuLabelDisplay) {
    const double d = metrics.itemDiameter * 0.5 - 9;
    return {d, menuLabelDisplay == LabelDisplay::iconOnly ? d : -d};
}

} // namespace

QPointF itemOffset(int64_t order, const LurelMetrics& metrics) {
    // The -90 turns slot 0 to the top: order 3 gives 3 x 30 - 90 = 0 degrees, which is (128, 0) at
    // the default radius.
    const double degrees = static_cast<double>(order) * LurelDimensions::itemAngleDeg - 90;
    const double radians = degrees * std::numbers::pi / 180;
    return {std::cos(radians) * metrics.itemRadius, std::sin(radians) * metrics.itemRadius};
}

QPointF collapsedItemOffset(int64_t order, const LurelMetrics& metrics) {
    return itemOffset(order, metrics) * LurelMotionTokens::initialOffsetProgress;
}

QPointF badgeOffset(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay) {
    return itemOffset(order, metrics) + badgeShift(metrics, menuLabelDisplay);
}

QPointF collapsedBadgeOffset(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay) {
    // The shift is added after the shrinking, so a collapsed badge keeps its full distance from
    // its tile's centre.
    return collapsedItemOffset(order, metrics) + badgeShift(metrics, menuLabelDisplay);
}

LabelDisplay effectiveLabelDisplay(const MenuItem& item, const RingAppearance& appearance) {
    return item.labelDisplay.value_or(appearance.labelDisplay());
}

LabelDisplay menuLabelDisplay(const std::vector<MenuItem>& items, const RingAppearance& appearance) {
    if (items.empty()) {
        return appearance.labelDisplay();
    }
    LabelDisplay widest = effectiveLabelDisplay(items.front(), appearance);
    for (const MenuItem& item : items) {
        const LabelDisplay display = effectiveLabelDisplay(item, appearance);
        if (rankOf(display) > rankOf(widest)) {
            widest = display;
        }
    }
    return widest;
}

std::vector<int> emptyOrders(const std::vector<MenuItem>& items) {
    QSet<int64_t> used;
    for (const MenuItem& item : items) {
        used.insert(item.order);
    }
    std::vector<int> empty;
    // The set counts distinct orders: items at 0, 0 and 14 leave two entries, and slots 1 to 11
    // are returned.
    if (used.isEmpty() || used.size() >= slotCount) {
        return empty;
    }
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!used.contains(slot)) {
            empty.push_back(slot);
        }
    }
    return empty;
}

LurelRevealSpec itemReveal(int64_t order, const LurelMetrics& metrics) {
    // Positional initialisers: they must follow the field order of LurelRevealSpec.
    return {staggerOrder(order),        itemOffset(order, metrics), collapsedItemOffset(order, metrics),
            LurelMotionTokens::initialScale, true, true, std::nullopt};
}

LurelRevealSpec placeholderReveal(int slot, const LurelMetrics& metrics) {
    return itemReveal(slot, metrics);
}

LurelRevealSpec badgeReveal(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay) {
    return {staggerOrder(order),
            badgeOffset(order, metrics, menuLabelDisplay),
            collapsedBadgeOffset(order, metrics, menuLabelDisplay),
            LurelMotionTokens::initialScale,
            true,
            true,
            std::nullopt};
}

LurelRevealSpec coreReveal() {
    // The explicit delay of 0 takes the core out of the stagger, and without a fade it stays
    // visible while collapsed.
    return {0, {}, {}, LurelMotionTokens::coreInitialScale, false, false, 0.0};
}

QString badgeDisplay(const QString& key) {
    // One user-perceived character: a lone letter, or a surrogate pair.
    const bool single = key.size() == 1 || (key.size() == 2 && key.at(0).isHighSurrogate());
    // "a" becomes "A", while "F1" stays as it is because its first unit is no high surrogate.
    return single ? key.toUpper() : key;
}

QRectF tooltipRect(const QPointF& tileCentre, const LurelMetrics& metrics, const QSizeF& tooltipSize) {
    const double tileTop = tileCentre.y() - metrics.itemDiameter * 0.5;
    // For a 52 pt tile centred at y = -128 the tile's top is -154 and the box's top is -154 - (26
    // + 46) = -226, whatever the tooltip's height.
    const double top = tileTop - (metrics.itemDiameter * 0.5 + LurelDimensions::tooltipOffset);
    return {tileCentre.x() - tooltipSize.width() * 0.5, top, tooltipSize.width(), tooltipSize.height()};
}

bool coreIsAppActive(const QString& modeName, const std::optional<QString>& iconBundleID) {
    // An icon decides alone, even when the name is a pending one.
    return iconBundleID.has_value() || (modeName != u"Global" && !coreIsPending(modeName));
}

bool coreIsPending(const QString& modeName) {
    return modeName.startsWith(QChar(0xFF0B));
}

} // namespace tessarune::LurelRingGeometry
