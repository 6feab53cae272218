#pragma once

#include "Features/LurelRing/Views/LurelMetrics.hpp"
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"

#include "Data/Models/MenuItem.hpp"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tessarune::LurelRingGeometry {

using LabelDisplay = RingAppearance::LabelDisplay;

inline constexpr int slotCount = 12;

// Centre of slot `order` from the ring's centre (x right, y down): order x 30 - 90 degrees on the
// item circle, so 0 is on top and the slots run clockwise. Any order is accepted (12 lands on 0).
QPointF itemOffset(int64_t order, const LurelMetrics& metrics);
// 0.55 of the slot position, where an element starts its opening.
QPointF collapsedItemOffset(int64_t order, const LurelMetrics& metrics);
// A selection-key badge: lower right of an icon-only tile, upper right when labels are shown.
QPointF badgeOffset(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay);
QPointF collapsedBadgeOffset(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay);

// The item's own label display, else the appearance's.
LabelDisplay effectiveLabelDisplay(const MenuItem& item, const RingAppearance& appearance);
// The widest effective label display of the items (iconOnly < textOnly < iconAndText); the
// appearance's own when there are no items.
LabelDisplay menuLabelDisplay(const std::vector<MenuItem>& items, const RingAppearance& appearance);

// Slots 0...11 that no item takes, ascending; none when no item or twelve or more distinct orders
// (orders outside 0...11 count but fill no slot).
std::vector<int> emptyOrders(const std::vector<MenuItem>& items);

// The reveal values of each kind of ring element.
LurelRevealSpec itemReveal(int64_t order, const LurelMetrics& metrics);
LurelRevealSpec placeholderReveal(int slot, const LurelMetrics& metrics);
LurelRevealSpec badgeReveal(int64_t order, const LurelMetrics& metrics, LabelDisplay menuLabelDisplay);
LurelRevealSpec coreReveal();

// The text a selection-key badge shows: one character in upper case, longer keys unchanged.
QString badgeDisplay(const QString& key);

// Tooltip box of an icon-only tile centred at `tileCentre`, for a tooltip of `tooltipSize`: centred
// over the tile, its top on the tile's top moved up by half the diameter plus 46 pt.
QRectF tooltipRect(const QPointF& tileCentre, const LurelMetrics& metrics, const QSizeF& tooltipSize);

// Core: an application menu's rim (icon given, or a name other than "Global" that is not pending),
// and a pending name (starting with the full-width plus sign).
bool coreIsAppActive(const QString& modeName, const std::optional<QString>& iconBundleID);
bool coreIsPending(const QString& modeName);

// Text sizes the tiles and core are set in.
inline constexpr double tileTextInset = 8;      // the label box is the diameter less this
inline constexpr double tileLabelMinScale = 0.75;
inline constexpr double coreTextMinScale = 0.7;
inline constexpr double coreTextWidth = 64;     // inside the 76 pt core's rim
inline constexpr double longPressSeconds = 0.5;
inline constexpr double longPressSlop = 12;
inline constexpr double tooltipDelaySeconds = 0.08;
inline constexpr double pressedCoreScale = 0.94;

} // namespace tessarune::LurelRingGeometry
