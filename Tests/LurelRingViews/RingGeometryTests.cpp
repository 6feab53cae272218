/*
 * Checks the numbers behind the ring without creating a widget: tile and plate sizes, slot, badge
 * and tooltip positions, and the timing of the reveal. An appearance gives the metrics, the
 * geometry functions place things from a slot order and those metrics, and the reveal functions
 * turn a spec into a delay, a progress and a form. Time is passed in as a plain number, so no test
 * here waits. Expected values are mostly written out in tables, so a changed constant shows up as
 * a failing row.
 */
#include "Features/LurelRing/Views/LurelMetrics.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/LurelRing/Views/LurelRingRevealState.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessarune;
using namespace tessarune::test;
namespace Geo = LurelRingGeometry;
using LD = RingAppearance::LabelDisplay;

namespace {

// Offsets at multiples of 30 degrees carry rounding errors, so each coordinate is compared with a
// small tolerance.
void expectNear(const QPointF& actual, const QPointF& expected, const char* what) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

} // namespace

TEST(LurelMetricsTest, WorkedValuesFollowSizeSpacingCornerAndLabelDisplay) {
    struct Row {
        double size, spacing, corner;
        LD display;
        double diameter, itemCorner, radius, plate;
    };
    // The diameter is 52 times the size, times 1.12 for text only or 1.22 for icon and text. The
    // radius is 128 times the spacing, times 1.04 or 1.08 for the same displays. The corner is
    // that share of half the diameter but at least 2, and the plate is twice the radius plus the
    // diameter plus 46, at most 436. Row two: 52 * 1.22 = 63.44, 128 * 1.08 = 138.24, and 276.48 +
    // 63.44 + 46 = 385.92. The last row would reach 451.5464 and is held at 436.
    const Row rows[] = {
        {1.0, 1.0, 0.46, LD::iconOnly, 52, 11.96, 128, 354},
        {1.0, 1.0, 0.46, LD::iconAndText, 63.44, 14.5912, 138.24, 385.92},
        {1.0, 1.0, 0.46, LD::textOnly, 58.24, 13.3952, 133.12, 370.48},
        {0.8, 0.85, 0.0, LD::iconOnly, 41.6, 2, 108.8, 305.2},
        {1.25, 1.18, 0.46, LD::iconOnly, 65, 14.95, 151.04, 413.08},
        {1.25, 1.18, 0.46, LD::textOnly, 72.8, 16.744, 157.0816, 432.9632},
        {1.25, 1.18, 1.0, LD::iconAndText, 79.3, 39.65, 163.1232, 436},
    };
    for (const Row& row : rows) {
        // The appearance says icon-only; the display handed in wins.
        const RingAppearance appearance = appearanceWith(
            {.lurelSize = row.size, .lurelSpacing = row.spacing, .lurelCorner = row.corner, .labelDisplay = LD::iconOnly});
        const LurelMetrics m(appearance, row.display);
        EXPECT_NEAR(m.itemDiameter, row.diameter, 1e-9) << row.size << " " << int(row.display);
        EXPECT_NEAR(m.itemCorner, row.itemCorner, 1e-9);
        EXPECT_NEAR(m.itemRadius, row.radius, 1e-9);
        EXPECT_NEAR(m.plateSize, row.plate, 1e-9);
        EXPECT_EQ(m.plateCorner, 30);
        EXPECT_TRUE(m.showPlate);
    }
    const RingAppearance transparent =
        appearanceWith({.background = RingAppearance::Background::transparent, .labelDisplay = LD::textOnly});
    const LurelMetrics clear(transparent);
    // A transparent background only hides the plate; its size is still computed as for a visible
    // one.
    EXPECT_FALSE(clear.showPlate);
    EXPECT_NEAR(clear.itemDiameter, 58.24, 1e-9); // the appearance's own display without one given
    EXPECT_NEAR(clear.plateSize, 370.48, 1e-9);
}

TEST(LurelRingGeometryTest, SlotsRunClockwiseFromTheTopAndBadgesSitBesideTheirTile) {
    const LurelMetrics m; // 52 pt tiles on a 128 pt circle
    // Slots are 30 degrees apart and y grows downwards, so order 3 is on the right and order 6 at
    // the bottom. Orders outside 0 to 11 wrap around: 12 lands on slot 0, and -1 on slot 11 at
    // (-128 * sin 30, -128 * cos 30).
    const struct {
        int64_t order;
        QPointF offset;
    } slotRows[] = {{0, {0, -128}}, {3, {128, 0}}, {6, {0, 128}}, {9, {-128, 0}}, {12, {0, -128}}, {-1, {-64, -110.85125168440814}},
                 {1, {64, -110.85125168440814}}};
    for (const auto& slot : slotRows) {
        expectNear(Geo::itemOffset(slot.order, m), slot.offset, "slot");
        expectNear(Geo::collapsedItemOffset(slot.order, m), slot.offset * 0.55, "collapsed");
        // d = 52 / 2 - 9 = 17: lower right when icon-only, upper right with labels.
        expectNear(Geo::badgeOffset(slot.order, m, LD::iconOnly), slot.offset + QPointF(17, 17), "badge");
        expectNear(Geo::badgeOffset(slot.order, m, LD::textOnly), slot.offset + QPointF(17, -17), "badge text");
        // Only the slot's offset shrinks, not the badge's distance from its tile: slot 3 gives
        // (128 * 0.55 + 17, -17) = (87.4, -17).
        expectNear(Geo::collapsedBadgeOffset(slot.order, m, LD::iconAndText), slot.offset * 0.55 + QPointF(17, -17),
                   "collapsed badge");
    }
}

TEST(LurelRingGeometryTest, MenuLabelDisplayKeepsTheWidestAndEmptySlotsFollowTheUsedOrders) {
    const RingAppearance iconOnly;
    // A menu without items, or whose items name no display, takes the appearance's. Otherwise the
    // widest one named wins: icon and text before text only, text only before icon only.
    EXPECT_EQ(Geo::menuLabelDisplay({}, appearanceWith({.labelDisplay = LD::textOnly})), LD::textOnly);
    EXPECT_EQ(Geo::menuLabelDisplay({ringItem(0, {}, LD::iconOnly), ringItem(1, {}, LD::textOnly)}, iconOnly),
              LD::textOnly);
    EXPECT_EQ(Geo::menuLabelDisplay({ringItem(0, {}, LD::iconAndText), ringItem(1, {}, LD::textOnly)}, iconOnly),
              LD::iconAndText);
    EXPECT_EQ(Geo::menuLabelDisplay({ringItem(0), ringItem(1)}, appearanceWith({.labelDisplay = LD::iconAndText})),
              LD::iconAndText);

    // Names the vector type once and keeps the commas of each list inside parentheses, where the
    // macro does not split on them.
    auto orders = [](std::vector<int> list) { return list; };
    // A ring without items gets no placeholders at all, not twelve.
    EXPECT_EQ(Geo::emptyOrders({}), orders({}));
    EXPECT_EQ(Geo::emptyOrders(ringItems({0})), orders({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Geo::emptyOrders(ringItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})), orders({}));
    EXPECT_EQ(Geo::emptyOrders(ringItems({0, 12})), orders({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Twelve distinct orders, one outside the slots: no placeholder although slot 11 is free.
    EXPECT_EQ(Geo::emptyOrders(ringItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15})), orders({}));
    // A repeated order uses one slot: 5 and 7 are taken, which leaves ten.
    EXPECT_EQ(Geo::emptyOrders(ringItems({5, 5, 7})), orders({0, 1, 2, 3, 4, 6, 8, 9, 10, 11}));
}

TEST(LurelRingGeometryTest, BadgeTextTooltipBoxAndCoreRim) {
    // A single letter is shown in upper case; a longer key stays as typed.
    EXPECT_EQ(Geo::badgeDisplay(QStringLiteral("a")), QStringLiteral("A"));
    EXPECT_EQ(Geo::badgeDisplay(QStringLiteral("ab")), QStringLiteral("ab"));
    EXPECT_EQ(Geo::badgeDisplay(QStringLiteral("=")), QStringLiteral("="));

    // Top-aligned to the tile's top, then moved up by half the diameter plus 46.
    const QRectF box = Geo::tooltipRect({10, 100}, LurelMetrics(), {80, 30});
    // This comes to 2, so the 30 pt high box ends at 32, above the tile's top at 74.
    EXPECT_DOUBLE_EQ(box.top(), 100 - 26 - 26 - 46);
    EXPECT_DOUBLE_EQ(box.center().x(), 10);
    EXPECT_EQ(box.size(), QSizeF(80, 30));

    // The match on "Global" is case-sensitive, and an icon makes the app active even under that
    // name. The full-width plus marks a pending name, while an ASCII plus is an ordinary app name.
    const struct {
        const char16_t* name;
        bool icon, appActive, pending;
    } cores[] = {{u"Global", false, false, false}, {u"global", false, true, false}, {u"＋新規", false, false, true},
                 {u"Global", true, true, false},   {u"Safari", false, true, false}, {u"+ascii", false, true, false}};
    for (const auto& core : cores) {
        const QString name = QString::fromUtf16(core.name);
        const std::optional<QString> icon = core.icon ? std::optional(QStringLiteral("app")) : std::nullopt;
        EXPECT_EQ(Geo::coreIsAppActive(name, icon), core.appActive) << name.toStdString();
        EXPECT_EQ(Geo::coreIsPending(name), core.pending) << name.toStdString();
    }
}

TEST(LurelRevealTest, StateStartsOpenOnlyWhenMotionIsSuppressedAndChangesOnce) {
    LurelRingRevealState animated(false);
    EXPECT_FALSE(animated.isExpanded());
    std::vector<bool> changes;
    QObject::connect(&animated, &LurelRingRevealState::expandedChanged, [&](bool value) { changes.push_back(value); });
    animated.expand();
    animated.expand();
    animated.collapse();
    animated.collapse();
    // Four calls give two signals: repeating the current state is silent.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    LurelRingRevealState still(true);
    EXPECT_TRUE(still.isExpanded());
    EXPECT_TRUE(still.motionSuppressed());
}

TEST(LurelRevealTest, StaggerAndFormsFollowTheRevealTable) {
    const LurelMetrics m;
    // Opening waits 0.011 s per slot from the first on; closing runs the other way, 0.055 s less
    // 0.005 s per slot. Slot 6 gives 0.066 and 0.055 - 0.03 = 0.025. Orders are clamped to 0 to 11
    // here rather than wrapped, so 15 behaves as 11 and -3 as 0.
    const struct {
        int64_t order;
        double open, close;
    } stagger[] = {{0, 0, 0.055}, {1, 0.011, 0.05}, {6, 0.066, 0.025}, {11, 0.121, 0}, {15, 0.121, 0}, {-3, 0, 0.055}};
    for (const auto& row : stagger) {
        const LurelRevealSpec spec = Geo::itemReveal(row.order, m);
        EXPECT_NEAR(lurelRevealDelay(spec, true), row.open, 1e-12) << row.order;
        EXPECT_NEAR(lurelRevealDelay(spec, false), row.close, 1e-12) << row.order;
        // Before its delay an element stays where it was.
        if (row.open > 0) {
            // Slots without a delay are left out, since the moment tested would be before zero.
            EXPECT_EQ(lurelRevealProgress(spec, true, 0, row.open - 0.001, false), 0);
        }
        // Five seconds after the delay the spring must have settled on exactly 1, not merely near
        // it.
        EXPECT_EQ(lurelRevealProgress(spec, true, 0, row.open + 5, false), 1);
        EXPECT_EQ(lurelRevealProgress(spec, true, 0, 0, true), 1); // suppressed: at once
    }
    // The core starts at once both ways and never fades or turns.
    const LurelRevealSpec core = Geo::coreReveal();
    EXPECT_EQ(lurelRevealDelay(core, true), 0);
    EXPECT_EQ(lurelRevealDelay(core, false), 0);
    const LurelRevealForm coreCollapsed = lurelRevealForm(core, 0);
    EXPECT_DOUBLE_EQ(coreCollapsed.scale, 0.85);
    EXPECT_EQ(coreCollapsed.opacity, 1);
    EXPECT_EQ(coreCollapsed.rotationDegrees, 0);

    // Progress 0 is the collapsed form and 1 the resting one. Slot 3 therefore travels from 70.4
    // to 128 pt while it grows, fades in and turns upright.
    const LurelRevealSpec item = Geo::itemReveal(3, m);
    const LurelRevealForm collapsed = lurelRevealForm(item, 0);
    expectNear(collapsed.offset, {128 * 0.55, 0}, "collapsed item");
    EXPECT_DOUBLE_EQ(collapsed.scale, 0.4);
    EXPECT_EQ(collapsed.opacity, 0);
    EXPECT_DOUBLE_EQ(collapsed.rotationDegrees, -10);
    const LurelRevealForm open = lurelRevealForm(item, 1);
    expectNear(open.offset, {128, 0}, "open item");
    EXPECT_DOUBLE_EQ(open.scale, 1);
    EXPECT_EQ(open.opacity, 1);
    EXPECT_DOUBLE_EQ(open.rotationDegrees, 0);
    // A spring past its end keeps the opacity at 1.
    EXPECT_EQ(lurelRevealForm(item, 1.08).opacity, 1);

    // Closing eases in over 0.14 s after the closing delay; the last element ends at 0.195 s.
    const LurelRevealSpec first = Geo::itemReveal(0, m);
    // The third argument is the progress the closing starts from; 0.05 s is still within slot 0's
    // delay of 0.055 s.
    EXPECT_EQ(lurelRevealProgress(first, false, 1, 0.05, false), 1);
    const double midway = lurelRevealProgress(first, false, 1, 0.055 + 0.07, false);
    // Halfway through the 0.14 s the bounds are wide, so the test does not fix the exact easing
    // curve.
    EXPECT_GT(midway, 0.2);
    EXPECT_LT(midway, 0.9);
    // Slot 0 has the longest closing delay, so its end, 0.055 + 0.14 = 0.195 s, is the end of the
    // whole closing.
    EXPECT_NEAR(lurelRevealEnd(first, false, false), LurelRevealTiming::totalCloseDuration, 1e-12);
    // An interrupted opening closes from where it stood.
    EXPECT_DOUBLE_EQ(lurelRevealProgress(first, false, 0.5, 0.01, false), 0.5);
}
