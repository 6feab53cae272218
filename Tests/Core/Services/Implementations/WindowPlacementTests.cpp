/*
 * Checks where windows are placed, first as pure geometry and then through the whole service. The
 * calculator and the next-display function work with y growing upwards, while the window system's
 * pixels grow downwards, so the service has to convert on the way in and on the way out. The fake
 * placement holds the monitors and the active window, and it records the requests it gets. Each
 * placement moves the fake's window, so successive operations in a test start from the previous
 * result.
 */
#include "Data/Models/WindowManagementError.hpp"
#include "Core/Services/Implementations/WindowFrameCalculator.hpp"
#include "Core/Services/Implementations/WindowManagementService.hpp"
#include "Platform/Fake/FakeWindowPlacement.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessarune;
using test::awaitTask;

namespace {

// Compares with a small tolerance because thirds and scaled positions have no exact binary value.
void expectNear(const WindowRect& actual, const WindowRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
    EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

// Window system rectangles have their own type, which keeps the two coordinate systems apart. The
// fields are copied unchanged, without any flip, so expected values are given in top-down pixels.
void expectNear(const ScreenRect& actual, const ScreenRect& expected) {
    expectNear(WindowRect{actual.x, actual.y, actual.width, actual.height},
               WindowRect{expected.x, expected.y, expected.width, expected.height});
}

using Display = WindowManagementService::Display;

// Applies one operation and returns the kind of error, or nothing on success. Errors of another
// type pass through to the test.
std::optional<WindowManagementError::Kind> applyWith(FakeWindowPlacement& placement, WindowOp op) {
    // The placement belongs to the test's stack, so the deleter does nothing. A new service is
    // built for each call, and what carries over between calls is kept in the placement.
    WindowManagementService service(std::shared_ptr<FakeWindowPlacement>(&placement, [](FakeWindowPlacement*) {}));
    try {
        awaitTask(service.apply(op));
        return std::nullopt;
    } catch (const WindowManagementError& error) {
        return error.kind();
    }
}

} // namespace

TEST(WindowFrameCalculator, GivesEachPlacementsFrameUnrounded) {
    const WindowRect mac{0, 25, 1440, 875};
    // A display left of the primary has a negative origin. Its right half starts at -1920 + 960 =
    // -960, which shows that offsets are added to the origin and not taken from zero.
    const WindowRect left{-1920, 0, 1920, 1055};
    const WindowRect thousand{0, 0, 1000, 600};
    struct Case {
        WindowOp op;
        WindowRect visible;
        WindowRect expected;
    };
    // With y growing upwards the top half has the larger y: 25 + 875 / 2 = 462.5. Centering gives
    // 62 percent of each side, so 1440 becomes 892.8 and x is (1440 - 892.8) / 2 = 273.6, while y
    // is 25 + (875 - 542.5) / 2 = 191.25.
    const std::vector<Case> cases = {
        {WindowOp::leftHalf, mac, {0, 25, 720, 875}},
        {WindowOp::rightHalf, mac, {720, 25, 720, 875}},
        {WindowOp::topHalf, mac, {0, 462.5, 1440, 437.5}},
        {WindowOp::bottomHalf, mac, {0, 25, 1440, 437.5}},
        {WindowOp::topLeft, mac, {0, 462.5, 720, 437.5}},
        {WindowOp::topRight, mac, {720, 462.5, 720, 437.5}},
        {WindowOp::bottomLeft, mac, {0, 25, 720, 437.5}},
        {WindowOp::bottomRight, mac, {720, 25, 720, 437.5}},
        {WindowOp::leftThird, mac, {0, 25, 480, 875}},
        {WindowOp::centerThird, mac, {480, 25, 480, 875}},
        {WindowOp::rightThird, mac, {960, 25, 480, 875}},
        {WindowOp::maximize, mac, mac},
        {WindowOp::center, mac, {273.6, 191.25, 892.8, 542.5}},
        {WindowOp::rightHalf, left, {-960, 0, 960, 1055}},
        {WindowOp::topLeft, left, {-1920, 527.5, 960, 527.5}},
        {WindowOp::leftThird, thousand, {0, 0, 1000.0 / 3, 600}},
        {WindowOp::centerThird, thousand, {1000.0 / 3, 0, 1000.0 / 3, 600}},
        {WindowOp::rightThird, thousand, {2000.0 / 3, 0, 1000.0 / 3, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toText(c.op).toStdString());
        const auto frame = WindowFrameCalculator::frame(c.op, c.visible);
        ASSERT_TRUE(frame.has_value());
        expectNear(*frame, c.expected);
    }
    // Moving to the next display has no answer from one visible area alone, so the calculator
    // returns nothing for it.
    EXPECT_EQ(WindowFrameCalculator::frame(WindowOp::nextDisplay, mac), std::nullopt);
    EXPECT_EQ(WindowFrameCalculator::frame(WindowOp::maximize, left), left);
}

TEST(WindowManagementService, NextDisplayKeepsTheRelativeSpotAndFitsTheWindow) {
    // The first rectangle is the whole display and the second the part windows may use. Positions
    // are scaled by the second one, hence 875 and not 900 in the expected values.
    const Display primary{{0, 0, 1440, 900}, {0, 0, 1440, 875}};
    const Display right{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}};
    const Display smaller{{1440, 0, 1280, 800}, {1440, 0, 1280, 775}};
    struct Case {
        const char* what;
        std::vector<Display> displays;
        WindowRect window;
        WindowRect expected;
    };
    // The offset within the visible area is scaled, and the size is kept unless it does not fit.
    // In the clamped case x would be 1440 + 1000 / 1440 * 1280 = 2328.9, but a 400 wide window may
    // start no further right than 2720 - 400 = 2320. A window on no display is treated as being on
    // the first, so it moves to the second, where its far negative offset is clamped to the left
    // edge.
    const std::vector<Case> cases = {
        {"relative spot", {primary, right}, {100, 100, 800, 600}, {1440 + 100.0 / 1440 * 1920, 100.0 / 875 * 1055, 800, 600}},
        {"clamped to the right edge", {primary, smaller}, {1000, 300, 400, 500}, {2320, 300.0 / 875 * 775, 400, 500}},
        {"shrunk to fit", {primary, smaller}, {0, 0, 1440, 875}, {1440, 0, 1280, 775}},
        {"from the last back to the first", {primary, right}, {1500, 10, 100, 100}, {(60.0 / 1920) * 1440, 10.0 / 1055 * 875, 100, 100}},
        {"centre on no display counts as the first", {primary, right}, {-5000, 0, 100, 100}, {1440, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(WindowManagementService::nextDisplayFrame(c.window, c.displays), c.expected);
    }
    EXPECT_NEAR(WindowManagementService::nextDisplayFrame({100, 100, 800, 600}, {primary, right}).x, 1573.3333333, 1e-6);
    EXPECT_NEAR(WindowManagementService::nextDisplayFrame({100, 100, 800, 600}, {primary, right}).y, 120.5714285, 1e-6);
    EXPECT_NEAR(WindowManagementService::nextDisplayFrame({1000, 300, 400, 500}, {primary, smaller}).y, 265.7142857, 1e-6);
    // With a single display there is no next one, and that is an error rather than a move onto
    // itself.
    EXPECT_THROW(WindowManagementService::nextDisplayFrame({0, 0, 10, 10}, {primary}), WindowManagementError);
}

TEST(WindowManagementService, PlacesTheActiveWindowInTheWindowSystemsCoordinates) {
    // Top-down pixels: a 1920x1080 primary with a 40 px top panel, and a 1280x1024 monitor at its right.
    FakeWindowPlacement desktop;
    // The first monitor listed is the primary.
    desktop.monitors = {DisplayArea{{0, 0, 1920, 1080}, {0, 40, 1920, 1040}},
                        DisplayArea{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
    desktop.active = PlacedWindow{7, {300, 200, 800, 600}};

    EXPECT_EQ(applyWith(desktop, WindowOp::leftHalf), std::nullopt);
    expectNear(desktop.active->frame, {0, 40, 960, 1040});
    EXPECT_EQ(applyWith(desktop, WindowOp::topRight), std::nullopt);
    // The top right quarter is y 520 to 1040 when counted upwards. Turned back with the primary's
    // height, its top is 1080 - 1040 = 40, just under the panel.
    expectNear(desktop.active->frame, {960, 40, 960, 520});
    EXPECT_EQ(applyWith(desktop, WindowOp::bottomHalf), std::nullopt);
    expectNear(desktop.active->frame, {0, 560, 1920, 520});

    // Cycles through the monitors in order and comes back.
    desktop.active->frame = {100, 100, 400, 300};
    EXPECT_EQ(applyWith(desktop, WindowOp::nextDisplay), std::nullopt);
    EXPECT_NEAR(desktop.active->frame.x, 1920 + 100.0 / 1920 * 1280, 1e-6);
    EXPECT_EQ(applyWith(desktop, WindowOp::nextDisplay), std::nullopt);
    // The right edge lies left of 1920, so the window is back on the first monitor.
    EXPECT_LT(desktop.active->frame.x + desktop.active->frame.width, 1920);
    // Three halves and quarters plus two moves. Setting the frame directly, as above, is not a
    // placement.
    EXPECT_EQ(desktop.placements.size(), 5u);

    // On the second monitor a placement uses that monitor; off every monitor, the primary.
    desktop.active->frame = {2000, 100, 400, 300};
    EXPECT_EQ(applyWith(desktop, WindowOp::rightHalf), std::nullopt);
    // The window's centre, (2200, 250), picks the second monitor, whose right half starts at 1920
    // + 640 = 2560. It has no panel, so the full height of 1024 is used.
    expectNear(desktop.active->frame, {2560, 0, 640, 1024});
    desktop.active->frame = {-3000, -3000, 400, 300};
    EXPECT_EQ(applyWith(desktop, WindowOp::maximize), std::nullopt);
    expectNear(desktop.active->frame, {0, 40, 1920, 1040});
}

TEST(WindowManagementService, AMonitorAboveThePrimaryConvertsWithThePrimarysHeight) {
    FakeWindowPlacement desktop;
    // The primary is the first in the list even though its origin is not at zero; the other
    // monitor lies above it at y 0.
    desktop.monitors = {DisplayArea{{0, 900, 1440, 900}, {0, 900, 1440, 900}},
                        DisplayArea{{0, 0, 1920, 900}, {0, 0, 1920, 900}}};
    desktop.active = PlacedWindow{3, {100, 100, 400, 300}};
    EXPECT_EQ(applyWith(desktop, WindowOp::topHalf), std::nullopt);
    // The window's centre, (300, 250), is on the upper monitor, so the result is the first 450 of
    // that monitor's 900 pixels.
    expectNear(desktop.active->frame, {0, 0, 1920, 450});
}

TEST(WindowManagementService, ReportsWhatKeepsItFromPlacing) {
    FakeWindowPlacement desktop;
    desktop.monitors = {DisplayArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
    EXPECT_EQ(applyWith(desktop, WindowOp::leftHalf), WindowManagementError::Kind::noFocusedWindow);
    desktop.active = PlacedWindow{1, {0, 0, 10, 10}};
    // One monitor leaves no display to move to, which is reported like having no monitor at all.
    EXPECT_EQ(applyWith(desktop, WindowOp::nextDisplay), WindowManagementError::Kind::noScreen);
    desktop.available = false;
    // An unavailable window system gives the same error as no focused window, although a window is
    // still set here.
    EXPECT_EQ(applyWith(desktop, WindowOp::leftHalf), WindowManagementError::Kind::noFocusedWindow);
    desktop.available = true;
    desktop.monitors.clear();
    EXPECT_EQ(applyWith(desktop, WindowOp::leftHalf), WindowManagementError::Kind::noScreen);
    // All four failures above came before any request was sent.
    EXPECT_TRUE(desktop.placements.empty());

    // A request that cannot be sent is a failure, not a placement.
    desktop.monitors = {DisplayArea{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
    desktop.placeSucceeds = false;
    EXPECT_EQ(applyWith(desktop, WindowOp::leftHalf), WindowManagementError::Kind::axSetFailed);
    // The refused request is still recorded, which shows that the service did try and that the
    // error came from the answer.
    EXPECT_EQ(desktop.placements.size(), 1u);
}
