#include "Features/LurelRing/Views/LurelRingDebug.hpp"
#include "Features/LurelRing/Views/LurelRingGeometry.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include "DesignSystem/LurelColors.hpp"
#include "Platform/Fake/FakeDesktopMotionSettings.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;
namespace Geo = LurelRingGeometry;
using LD = RingAppearance::LabelDisplay;

namespace {

class RingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(624, 624);
        view.onActivate = [this](const MenuItem& item) { activated.push_back(item.order); };
        view.onHoverItem = [this](const std::optional<MenuItem>& item) {
            hovers.push_back(item ? std::optional<int64_t>(item->order) : std::nullopt);
        };
        view.onModeSwitch = [this] { ++modeSwitches; };
        view.onRequestSettings = [this] { ++settingsRequests; };
    }
    void TearDown() override { LurelRingDebug::forceHoverOrder.reset(); }

    void show(std::vector<MenuItem> items, RingAppearance appearance = {}) {
        LurelRingContent content;
        content.items = std::move(items);
        content.currentMode = QStringLiteral("Global");
        content.ringAppearance = appearance;
        view.setContent(std::move(content));
    }
    QPointF slot(int64_t order) const { return view.fromRing(Geo::itemOffset(order, view.metrics())); }
    QColor pixel(const QPointF& ringPoint) {
        const QImage image = view.grab().toImage();
        const QPointF p = view.fromRing(ringPoint) * image.devicePixelRatio();
        return image.pixelColor(p.toPoint());
    }
    static bool dark(const QColor& c) { return c.lightness() < 100; }

    LurelRingView view;
    std::vector<int64_t> activated;
    std::vector<std::optional<int64_t>> hovers;
    int modeSwitches = 0;
    int settingsRequests = 0;
};

} // namespace

TEST_F(RingViewTest, ClicksReachItemsCorePlaceholdersAndNothingElse) {
    show(ringItems({0, 4}));
    clickAt(&view, slot(4));
    clickAt(&view, view.fromRing({0, 0}));
    clickAt(&view, slot(7)); // an empty slot
    clickAt(&view, view.fromRing({0, 60})); // between the core and the tiles
    EXPECT_EQ(activated, (std::vector<int64_t>{4}));
    EXPECT_EQ(modeSwitches, 1);
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_EQ(view.emptyOrders(), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11}));

    // A press on one tile released on another activates nothing; absent callbacks do nothing.
    pressAt(&view, slot(0));
    releaseAt(&view, slot(4));
    EXPECT_EQ(activated.size(), 1u);
    view.onActivate = nullptr;
    view.onModeSwitch = nullptr;
    clickAt(&view, slot(0));
    clickAt(&view, view.fromRing({0, 0}));
    EXPECT_EQ(modeSwitches, 1);
}

TEST_F(RingViewTest, CrossingFromOneTileToAnotherKeepsTheNewHover) {
    show(ringItems({0, 1, 2}));
    moveTo(&view, slot(0));
    moveTo(&view, slot(1));
    // The new tile is entered before the old one's leave, which no longer clears it.
    EXPECT_EQ(hovers, (std::vector<std::optional<int64_t>>{0, 1}));
    ASSERT_TRUE(view.hoveredItem());
    EXPECT_EQ(view.hoveredItem()->order, 1);
    EXPECT_TRUE(view.isItemSelected(1));
    EXPECT_FALSE(view.isItemSelected(0));

    moveTo(&view, view.fromRing({0, 60}));
    EXPECT_EQ(hovers.back(), std::nullopt);
    EXPECT_FALSE(view.hoveredItem());

    // Raw motion from the panel drives the same hover; leaving the ring clears it.
    view.hoverAt(slot(2));
    EXPECT_EQ(view.hoveredItem()->order, 2);
    view.hoverAt(std::nullopt);
    EXPECT_FALSE(view.hoveredItem());
    EXPECT_EQ(hovers.size(), 5u);
}

TEST_F(RingViewTest, OverlappingTilesKeepTheHoverOfTheTileThePointerIsOn) {
    // Largest tiles, tightest spacing, labels: neighbouring tiles overlap.
    show(ringItems({0, 1}), appearanceWith({.hoverLift = 1.12, .lurelSize = 1.25, .lurelSpacing = 0.85,
                                             .labelDisplay = LD::textOnly}));
    const QPointF a = Geo::itemOffset(0, view.metrics());
    const QPointF b = Geo::itemOffset(1, view.metrics());
    ASSERT_LT(QLineF(a, b).length(), view.metrics().itemDiameter) << "the tiles must overlap";
    const QPointF between = view.fromRing((a + b) / 2);

    moveTo(&view, view.fromRing(a));
    moveTo(&view, between);
    EXPECT_EQ(view.hoveredItem()->order, 0);
    moveTo(&view, view.fromRing(b));
    moveTo(&view, between);
    EXPECT_EQ(view.hoveredItem()->order, 1);
    EXPECT_EQ(hovers, (std::vector<std::optional<int64_t>>{0, 1}));
}

TEST_F(RingViewTest, BadgesSitBelowIconOnlyTilesAndAboveLabelledOnes) {
    // Slot 3 lies on the right: its badge is at (128 + 17, +-17) for icon-only tiles.
    show(ringItems({3}));
    const QPointF icon = Geo::itemOffset(3, view.metrics());
    // The badge's left end, beside its key's glyph.
    const QPointF glyphFree(-6, 0);
    EXPECT_TRUE(dark(pixel(icon + QPointF(17, 17) + glyphFree)));
    EXPECT_FALSE(dark(pixel(icon + QPointF(17, -17) + glyphFree)));

    show({ringItem(3, QStringLiteral("A"), LD::textOnly)});
    const QPointF text = Geo::itemOffset(3, view.metrics());
    const double d = view.metrics().itemDiameter * 0.5 - 9;
    EXPECT_TRUE(dark(pixel(text + QPointF(d, -d) + glyphFree)));
    EXPECT_FALSE(dark(pixel(text + QPointF(d, d) + glyphFree)));
}

TEST_F(RingViewTest, EmptyRingShowsOnlyTheStateWhoseButtonOpensSettings) {
    show({});
    EXPECT_TRUE(view.emptyOrders().empty());
    EXPECT_EQ(view.hitTest(view.fromRing({0, 0})).kind, LurelRingHit::Kind::none); // no core
    EXPECT_FALSE(dark(pixel({0, -2}))); // the core is not drawn
    // The button is the lowest part of the state; find it below the centre.
    std::optional<QPointF> button;
    for (double y = 0; y < 80 && !button; y += 1) {
        if (view.hitTest(view.fromRing({0, y})).kind == LurelRingHit::Kind::emptyButton) {
            button = view.fromRing({0, y + 4});
        }
    }
    ASSERT_TRUE(button);
    moveTo(&view, *button);
    EXPECT_TRUE(view.isEmptyButtonHovered());
    moveTo(&view, view.fromRing({0, -150}));
    EXPECT_FALSE(view.isEmptyButtonHovered());
    clickAt(&view, *button);
    EXPECT_EQ(settingsRequests, 1);
}

TEST_F(RingViewTest, ForcedSlotIsSelectedAndShowsItsTooltipAtOnce) {
    LurelRingContent content;
    content.items = ringItems({1, 3, 5});
    content.forcedSelectionOrder = 3;
    view.setContent(content);
    EXPECT_FALSE(view.isItemSelected(0));
    EXPECT_TRUE(view.isItemSelected(1));
    EXPECT_TRUE(view.isTooltipShown(1));
    EXPECT_FALSE(view.isItemSelected(2));

    content.forcedSelectionOrder.reset();
    LurelRingDebug::forceHoverOrder = 5;
    view.setContent(content);
    EXPECT_FALSE(view.isItemSelected(1));
    EXPECT_TRUE(view.isItemSelected(2));

    // Labelled tiles never show a tooltip, forced or not.
    content.items = {ringItem(5, QStringLiteral("x"), LD::iconAndText)};
    view.setContent(content);
    EXPECT_TRUE(view.isItemSelected(0));
    EXPECT_FALSE(view.isTooltipShown(0));
}

TEST_F(RingViewTest, TooltipWaitsForTheHoverDelay) {
    show({ringItem(0), ringItem(3, QStringLiteral("T"), LD::textOnly)});
    moveTo(&view, slot(0));
    EXPECT_FALSE(view.isTooltipShown(0));
    EXPECT_TRUE(spinUntil([&] { return view.isTooltipShown(0); }, 60000));
    moveTo(&view, view.fromRing({0, 60}));
    EXPECT_FALSE(view.isTooltipShown(0));

    // Leaving before the delay and coming back: a delay finds the pointer there again (the first
    // one, on time; a loaded machine's late timer can leave that to the second).
    moveTo(&view, slot(0));
    spin(30);
    moveTo(&view, view.fromRing({0, 60}));
    moveTo(&view, slot(0));
    EXPECT_TRUE(spinUntil([&] { return view.isTooltipShown(0); }, 60000));

    moveTo(&view, slot(3));
    spin(130);
    EXPECT_FALSE(view.isTooltipShown(1));
}

TEST_F(RingViewTest, HoverLiftFollowsReduceMotionAndAnimationsSetting) {
    // Slot 3's right edge lies 26 pt right of its centre; lifted by 1.12 it reaches 29.12 pt.
    const RingAppearance lifted = appearanceWith({.hoverLift = 1.12});
    const QPointF probe = QPointF(128 + 28, 0);
    auto liftedEdgeAfterHover = [&](RingAppearance appearance, bool reduce) {
        FakeDesktopMotionSettings motion;
        motion.setReduceMotion(reduce);
        view.setMotionSettings(&motion);
        show(ringItems({3}), appearance);
        moveTo(&view, slot(3));
        // The lift is animated: its edge is waited for; a lift's length without it proves there is none.
        const int ceiling = reduce || !appearance.animationsEnabled() ? 250 : 60000;
        const bool edge = spinUntil([&] { return dark(pixel(probe)); }, ceiling);
        // Selected either way: the raised fill replaces the plain one.
        const bool raised = spinUntil([&] { return pixel(QPointF(128, 21)) == LurelColors::ringTileRaised; }, 60000);
        moveTo(&view, view.fromRing({0, 60}));
        view.setMotionSettings(nullptr);
        EXPECT_TRUE(raised);
        return edge;
    };
    EXPECT_TRUE(liftedEdgeAfterHover(lifted, false));
    EXPECT_FALSE(liftedEdgeAfterHover(lifted, true));
    EXPECT_FALSE(liftedEdgeAfterHover(appearanceWith({.hoverLift = 1.12, .animationsEnabled = false}), false));
}

TEST_F(RingViewTest, RevealStateExpandsWhenShownAndCollapsesAtOnceWhenSuppressed) {
    auto state = std::make_shared<LurelRingRevealState>(false);
    LurelRingContent content;
    content.items = ringItems({0});
    content.revealState = state;
    view.setContent(content);
    EXPECT_FALSE(state->isExpanded());
    view.show();
    EXPECT_TRUE(state->isExpanded());
    // The opening has run when the tile is in place.
    EXPECT_TRUE(spinUntil([&] { return !dark(pixel(Geo::itemOffset(0, view.metrics()) + QPointF(0, 20))); }, 60000));
    EXPECT_TRUE(dark(pixel({0, 0}))); // the core

    // Animations off: drawn open at once, collapse hides the faded elements at once.
    auto still = std::make_shared<LurelRingRevealState>(true);
    content.revealState = still;
    content.items = ringItems({3});
    view.setContent(content);
    const QPointF badge = Geo::badgeOffset(3, view.metrics(), LD::iconOnly) + QPointF(-6, 0);
    EXPECT_TRUE(dark(pixel(badge)));
    still->collapse();
    EXPECT_FALSE(dark(pixel(badge)));
    EXPECT_TRUE(dark(pixel({0, 0}))); // the core does not fade
    view.hide();
}

TEST_F(RingViewTest, CoreLongPressAndDragFollowTheirCallbacks) {
    int longPresses = 0;
    int drags = 0;
    int dragEnds = 0;
    show(ringItems({0}));
    view.onCoreLongPress = [&] { ++longPresses; };
    const QPointF core = view.fromRing({0, 0});
    pressAt(&view, core);
    EXPECT_TRUE(view.isCorePressed());
    EXPECT_TRUE(spinUntil([&] { return longPresses == 1; }, 60000));
    EXPECT_TRUE(view.isCorePressed());
    releaseAt(&view, core);
    EXPECT_FALSE(view.isCorePressed());
    EXPECT_EQ(modeSwitches, 0); // the long press is not also a tap

    // Moving more than 12 pt ends the press without a call.
    pressAt(&view, core);
    moveTo(&view, core + QPointF(0, 13 * view.content().scale));
    EXPECT_FALSE(view.isCorePressed());
    spin(600);
    releaseAt(&view, core);
    EXPECT_EQ(longPresses, 1);

    // With drag callbacks there is no long press; a click also taps.
    view.onCoreDrag = [&] { ++drags; };
    view.onCoreDragEnded = [&] { ++dragEnds; };
    pressAt(&view, core);
    spin(600);
    EXPECT_EQ(longPresses, 1);
    moveTo(&view, core + QPointF(3, 0));
    EXPECT_TRUE(view.isCorePressed());
    moveTo(&view, core + QPointF(6, 0));
    releaseAt(&view, core + QPointF(6, 0));
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(dragEnds, 1);
    EXPECT_EQ(modeSwitches, 1);
    EXPECT_FALSE(view.isCorePressed());
}

TEST_F(RingViewTest, CallbacksMaySetNewContentWhileTheyRun) {
    // A host pushes a sub-menu from inside the click and the hover callbacks.
    show(ringItems({0, 1}));
    QString clicked;
    view.onActivate = [&](const MenuItem& item) {
        show({ringItem(5, QStringLiteral("sub")), ringItem(6, QStringLiteral("sub2"))});
        clicked = item.title;
    };
    clickAt(&view, slot(1));
    EXPECT_EQ(clicked, QStringLiteral("Item 1"));

    QString hovered;
    view.onHoverItem = [&](const std::optional<MenuItem>& item) {
        if (item) {
            show(ringItems({2}));
            hovered = item->title;
        }
    };
    moveTo(&view, slot(5));
    EXPECT_EQ(hovered, QStringLiteral("sub"));
    EXPECT_FALSE(view.hoveredItem());
}

TEST_F(RingViewTest, PrewarmLeavesTheHostsContentAndCallsNothing) {
    show(ringItems({4}));
    view.prewarm();
    ASSERT_EQ(view.content().items.size(), 1u);
    EXPECT_EQ(view.content().items[0].order, 4);
    EXPECT_FALSE(view.content().forcedSelectionOrder);
    EXPECT_EQ(view.emptyOrders().size(), 11u);
    EXPECT_TRUE(hovers.empty());
    clickAt(&view, slot(4));
    EXPECT_EQ(activated, (std::vector<int64_t>{4}));
}

// The window is shaped to what the ring paints: a hovered tile's tooltip joins the shape and leaves
// it with the hover; the plate's rounded corners and the space between far tiles stay out.
TEST_F(RingViewTest, DrawnRegionFollowsTheTooltipOfTheHoveredTile) {
    show(ringItems({0, 3}));
    int changes = 0;
    view.onDrawnRegionChanged = [&] { ++changes; };
    const QPointF aboveTop = view.fromRing(Geo::itemOffset(0, view.metrics()) - QPointF(0, view.metrics().itemDiameter + 30));
    const QRectF plate(view.fromRing({-view.metrics().plateSize / 2, -view.metrics().plateSize / 2}),
                       view.fromRing({view.metrics().plateSize / 2, view.metrics().plateSize / 2}));
    EXPECT_FALSE(view.drawnRegion().contains(aboveTop.toPoint()));
    EXPECT_TRUE(view.drawnRegion().contains(view.fromRing({0, 0}).toPoint()));
    EXPECT_TRUE(view.drawnRegion().contains(slot(3).toPoint()));
    EXPECT_FALSE(view.drawnRegion().contains(plate.topLeft().toPoint() + QPoint(1, 1))) << "a rounded corner";
    EXPECT_FALSE(view.drawnRegion().contains(QPoint(2, 2)));

    view.hoverAt(slot(0));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(view.drawnRegion().contains(aboveTop.toPoint()));
    view.hoverAt(std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(view.drawnRegion().contains(aboveTop.toPoint()));
}
