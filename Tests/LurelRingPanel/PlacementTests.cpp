#include "Features/LurelRing/Panel/RingPanelPlacement.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

TEST(RingPanelPlacement, ClampedOriginKeepsThePanelInsideTheArea) {
    const QRectF visible(0, 0, 1920, 1055); // bottom-left coordinates, menu bar above
    const struct {
        QPointF pointer;
        std::optional<QRectF> area;
        QPointF origin;
    } cases[] = {
        {{960, 540}, visible, {648, 228}},
        {{100, 540}, visible, {8, 228}},                 // near the left edge
        {{1900, 1050}, visible, {1920 - 624 - 8, 1055 - 624 - 8}},
        {{300, 300}, QRectF(100, 50, 500, 400), {108, 58}}, // smaller than 640: 8 from left and bottom
        {{700, 450}, std::nullopt, {388, 138}},          // no screen: 1440 x 900
    };
    for (const auto& example : cases) {
        EXPECT_EQ(RingPanelPlacement::clampedOrigin(example.pointer, example.area), example.origin)
            << example.pointer.x() << "," << example.pointer.y();
    }
}

TEST(RingPanelPlacement, OriginAtPointerConvertsTopLeftCoordinatesOnce) {
    // Work area below a 25 px top panel; in bottom-left terms the visible frame is (0, 0, 1920, 1055).
    const std::vector<ScreenArea> one{{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0, true}};
    EXPECT_EQ(RingPanelPlacement::originAtPointer({960, 540}, one), QPoint(648, 228));
    EXPECT_EQ(RingPanelPlacement::originAtPointer({100, 540}, one), QPoint(8, 228));
    // Near the top panel: kept 8 below it.
    EXPECT_EQ(RingPanelPlacement::originAtPointer({960, 30}, one), QPoint(648, 33));

    // A low work area: the panel sits 8 above its bottom edge (the lower bound wins).
    const std::vector<ScreenArea> low{{QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), 1.0, true}};
    EXPECT_EQ(RingPanelPlacement::originAtPointer({400, 300}, low), QPoint(88, 600 - 8 - 624));

    // No screen at all.
    EXPECT_EQ(RingPanelPlacement::originAtPointer({700, 450}, {}), QPoint(388, 900 - 138 - 624));
}

// Only what the panel draws stays on screen: a ring whose plate and tooltips reach `keep` opens centred
// on the pointer until that part would come within 8 pixels of the work area's edge.
TEST(RingPanelPlacement, KeepsTheDrawnPartOnScreenAndOtherwiseCentresOnThePointer) {
    // A 1080p screen under a 25 px top panel; the drawn part 180 around the centre, more above it.
    const std::vector<ScreenArea> one{{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0, true}};
    const QRectF keep(312 - 180, 312 - 270, 360, 450); // top 42, bottom 492, left 132, right 492
    const struct {
        QPoint pointer;
        QPoint origin;
    } cases[] = {
        {{960, 540}, {648, 228}},                           // middle: centred
        {{400, 400}, {400 - 312, 400 - 312}},               // 400 from the top-left: still centred
        {{188, 540}, {188 - 312, 228}},                     // the plate just fits at the left
        {{100, 540}, {8 - 132, 228}},                       // nearer: the plate 8 from the left edge
        {{1800, 540}, {1920 - 8 - 492, 228}},               // right edge
        {{960, 303}, {648, 303 - 312}},                     // the tooltip room just fits below the panel
        {{960, 40}, {648, 25 + 8 - 42}},                    // top: 8 below the work area's top
        {{960, 1070}, {648, 1080 - 8 - 492}},               // bottom
        {{0, 0}, {8 - 132, 25 + 8 - 42}},                   // corners
        {{1919, 1079}, {1920 - 8 - 492, 1080 - 8 - 492}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(RingPanelPlacement::originAtPointer(example.pointer, one, keep), example.origin)
            << example.pointer.x() << "," << example.pointer.y();
    }
    // A work area lower than the drawn part: its bottom edge wins, as for the whole panel.
    const std::vector<ScreenArea> low{{QRect(0, 0, 800, 400), QRect(0, 0, 800, 400), 1.0, true}};
    EXPECT_EQ(RingPanelPlacement::originAtPointer({400, 200}, low, keep).y(), 400 - 8 - 492);
}

TEST(RingPanelPlacement, TwoMonitorsOfDifferentScale) {
    // A 2x laptop panel (2880 x 1800 device pixels, 1440 x 900 logical) left of a 1x monitor that is
    // taller and sits lower. Each screen keeps its device top-left corner in logical coordinates.
    const std::vector<ScreenArea> screens{
        {QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 870), 2.0, true},
        {QRect(2880, 100, 1920, 1200), QRect(2880, 100, 1920, 1160), 1.0, false},
    };
    // On the second monitor near its right and bottom edges: clamped to its own work area.
    EXPECT_EQ(RingPanelPlacement::originAtPointer({4740, 1200}, screens), QPoint(4800 - 8 - 624, 1260 - 8 - 624));
    // Near the left edge of the second monitor: not pulled back onto the first.
    EXPECT_EQ(RingPanelPlacement::originAtPointer({2940, 600}, screens), QPoint(2888, 288));
    // On the first, near its bottom (its work area ends at 870).
    EXPECT_EQ(RingPanelPlacement::originAtPointer({700, 860}, screens), QPoint(388, 870 - 8 - 624));
    // Outside both (under the first): the primary bounds it.
    EXPECT_EQ(RingPanelPlacement::originAtPointer({700, 1250}, screens), QPoint(388, 870 - 8 - 624));

    // Device pixels of X events to logical points, per screen.
    EXPECT_EQ(ScreenLayout::logicalFromDevice({1000, 800}, screens), QPoint(500, 400));
    EXPECT_EQ(ScreenLayout::logicalFromDevice({3000, 700}, screens), QPoint(3000, 700));
}

} // namespace
