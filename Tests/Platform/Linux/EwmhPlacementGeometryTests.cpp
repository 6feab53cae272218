/*
 * Checks the arithmetic that turns panel reservations into work areas, raw reservation values into
 * one common form, and client rectangles into visible frames and back. The functions under test
 * are static and take plain numbers, so no window or display is opened here. Each table row holds
 * inputs and expected rectangles for one fixed two-monitor layout, and the small builders above
 * the tests fill in a reservation for a single edge.
 */
#include "Platform/Linux/EwmhWindowPlacement.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Two monitors side by side at different heights: 1280x1024, then 1024x768; the root spans both.
constexpr double rootWidth = 2304;
constexpr double rootHeight = 1024;
const ScreenRect first{0, 0, 1280, 1024};
const ScreenRect second{1280, 0, 1024, 768};

// Twelve positional values: the sizes for left, right, top and bottom, then a start and end for
// each edge in that order. Ends are inclusive, so a panel across the first monitor runs from 0 to
// 1279.
EdgeReservation top(std::uint32_t size, std::uint32_t fromX, std::uint32_t toX) {
    return {0, 0, size, 0, 0, 0, 0, 0, fromX, toX, 0, 0};
}
EdgeReservation bottom(std::uint32_t size, std::uint32_t fromX, std::uint32_t toX) {
    return {0, 0, 0, size, 0, 0, 0, 0, 0, 0, fromX, toX};
}
EdgeReservation left(std::uint32_t size, std::uint32_t fromY, std::uint32_t toY) {
    return {size, 0, 0, 0, fromY, toY, 0, 0, 0, 0, 0, 0};
}
EdgeReservation right(std::uint32_t size, std::uint32_t fromY, std::uint32_t toY) {
    return {0, size, 0, 0, 0, 0, fromY, toY, 0, 0, 0, 0};
}

} // namespace

TEST(EwmhPlacementGeometry, EachMonitorLosesOnlyWhatThePanelsOnItKeep) {
    struct Case {
        const char* what;
        std::vector<EdgeReservation> reservations;
        ScreenRect first;
        ScreenRect second;
    };
    // Sizes count from the root's edges, not the monitor's. A bottom size of 296 starts at row
    // 1024 - 296 = 728, which takes 40 rows from the second monitor, whose own bottom is at 768.
    const std::vector<Case> cases = {
        {"nothing kept", {}, first, second},
        {"top panel on the first", {top(30, 0, 1279)}, {0, 30, 1280, 994}, second},
        // The root's bottom edge lies 256 rows below the second monitor's.
        {"bottom panel on the second", {bottom(296, 1280, 2303)}, first, {1280, 0, 1024, 728}},
        {"left dock, whole edge", {left(48, 0, 1023)}, {48, 0, 1232, 1024}, second},
        {"right dock on the second", {right(60, 0, 767)}, first, {1280, 0, 964, 768}},
        {"panels on both", {top(30, 0, 1279), top(24, 1280, 2303)}, {0, 30, 1280, 994}, {1280, 24, 1024, 744}},
        {"a top panel of the second does not reach the first's columns", {top(24, 1280, 2303)}, first, {1280, 24, 1024, 744}},
        // At the inner edge the root-edge form covers the whole first monitor: it counts on the second only.
        {"panel at the inner edge", {left(1320, 0, 767)}, first, {1320, 0, 984, 768}},
        {"a reservation that would leave nothing", {top(2000, 0, 2303)}, first, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bare name is the monitor itself; the member of the same name is its expected work
        // area.
        EXPECT_EQ(EwmhWindowPlacement::workAreaOf(first, rootWidth, rootHeight, c.reservations), c.first);
        EXPECT_EQ(EwmhWindowPlacement::workAreaOf(second, rootWidth, rootHeight, c.reservations), c.second);
    }
}

TEST(EwmhPlacementGeometry, ReadsThePartialFormAndElseThePlainOne) {
    const std::vector<std::uint32_t> partial{0, 0, 30, 0, 0, 0, 0, 0, 0, 1279, 0, 0};
    EXPECT_EQ(EwmhWindowPlacement::reservationFrom(partial, {9, 9, 9, 9}, rootWidth, rootHeight), top(30, 0, 1279));
    // Three values are not a partial form, so the plain one is used, with each edge's span widened
    // to the whole root: 0 to 1023 for rows, 0 to 2303 for columns.
    EXPECT_EQ(EwmhWindowPlacement::reservationFrom({1, 2, 3}, {48, 0, 0, 0}, rootWidth, rootHeight),
              (EdgeReservation{48, 0, 0, 0, 0, 1023, 0, 1023, 0, 2303, 0, 2303}));
    EXPECT_EQ(EwmhWindowPlacement::reservationFrom({}, {1, 2}, rootWidth, rootHeight), std::nullopt);
}

TEST(EwmhPlacementGeometry, VisibleFramesLeaveOutInvisibleMarginsBothWays) {
    struct Case {
        const char* what;
        ScreenRect client;
        EdgeSizes decorations;
        EdgeSizes invisible;
        ScreenRect visible;
        ScreenRect request; // outer top-left corner, client size
    };
    const std::vector<Case> cases = {
        {"plain client", {100, 200, 800, 600}, {0, 0, 0, 0}, {0, 0, 0, 0}, {100, 200, 800, 600}, {100, 200, 800, 600}},
        {"window manager's decorations", {100, 200, 800, 600}, {4, 4, 24, 4}, {0, 0, 0, 0}, {96, 176, 808, 628}, {96, 176, 800, 600}},
        {"own decorations with shadows", {100, 200, 852, 652}, {0, 0, 0, 0}, {26, 26, 23, 29}, {126, 223, 800, 600}, {100, 200, 852, 652}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EwmhWindowPlacement::visibleFrame(c.client, c.decorations, c.invisible), c.visible);
        // The way back starts from the visible frame: 126 - 26 = 100 across and 800 + 26 + 26 =
        // 852 wide in the shadow row. Decorations come off the size but leave the corner alone:
        // 808 - 4 - 4 = 800, still at 96.
        EXPECT_EQ(EwmhWindowPlacement::moveResizeRequest(c.visible, c.decorations, c.invisible), c.request);
    }
    // A frame smaller than the decorations still asks for a client of at least one pixel.
    EXPECT_EQ(EwmhWindowPlacement::moveResizeRequest({10.4, 20.6, 5, 5}, {4, 4, 24, 4}, {0, 0, 0, 0}), (ScreenRect{10, 21, 1, 1}));
}
