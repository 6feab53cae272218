/*
 * Runs the program and an xterm side by side, clicks with synthetic input from a separate X
 * client, and judges the outcome from outside. The evidence is the text the terminal received, the
 * windows on the display and the program's log. The program must report its triggers active before
 * the first click, or a paste would prove nothing about them.
 */
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/TerminalCopyingToFile.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// The centre of a window, in root coordinates.
QPoint middleButtonWindowCentre(OtherClient& client, xcb_window_t window) {
    xcb_connection_t* c = client.xcb();
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry == nullptr) {
        return {};
    }
    // The geometry's own position is relative to the parent, which may be a window manager's
    // frame, so the middle is translated to the root instead. A 480 by 300 window asks for its
    // point (240, 150).
    auto* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, client.root(), std::int16_t(geometry->width / 2),
                                     std::int16_t(geometry->height / 2)),
        nullptr);
    // A failed reply gives (0, 0), as above; free accepts the null.
    const QPoint centre = at != nullptr ? QPoint(at->dst_x, at->dst_y) : QPoint();
    free(at);
    free(geometry);
    return centre;
}

void middleButtonMoveTo(OtherClient& client, QPoint to) {
    // The detail of 0 makes the motion absolute, in root coordinates.
    xcb_test_fake_input(client.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, client.root(), std::int16_t(to.x()),
                        std::int16_t(to.y()), 0);
    client.sync();
}

} // namespace

// The starter set-up binds the plain middle button. A quick middle click over a terminal is still
// the terminal's own and pastes the primary selection, also when the pointer slips a few pixels
// during it, and no ring opens.
TEST(MiddleButtonEndToEnd, AQuickMiddleClickPastesIntoATerminalAndOpensNoRing) {
    // Stored before the program starts, so that it finds the onboarding finished.
    ASSERT_TRUE(UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true));
    ProgramUnderTest program(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    TerminalCopyingToFile terminal(QStringLiteral("xterm"), {}, false);
    ASSERT_TRUE(terminal.waitReady(windows)) << "xterm did not come to the front";
    OtherClient input;
    const QPoint centre = middleButtonWindowCentre(input, xcb_window_t(windows.activeWindow()->id));
    middleButtonMoveTo(input, centre);

    QGuiApplication::clipboard()->setText(QStringLiteral("first\n"), QClipboard::Selection);
    // Despite its name, fakeKey sends button events here; 2 is the middle button.
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    EXPECT_TRUE(waitUntil([&] { return terminal.typed() == QStringLiteral("first\n"); }))
        << qPrintable(terminal.typed()) << qPrintable(program.log());

    QGuiApplication::clipboard()->setText(QStringLiteral("second\n"), QClipboard::Selection);
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    // The slip comes between press and release, three pixels to the right.
    middleButtonMoveTo(input, centre + QPoint(3, 0));
    input.fakeKey(XCB_BUTTON_RELEASE, 2);
    // The terminal's text accumulates, so both pastes must be there, once each and in order.
    EXPECT_TRUE(waitUntil([&] { return terminal.typed() == QStringLiteral("first\nsecond\n"); }))
        << qPrintable(terminal.typed()) << qPrintable(program.log());

    // Checked after both pastes have arrived, so the two clicks have run their course by then.
    EXPECT_FALSE(ringWindowShown(input.xcb(), input.root()));
    EXPECT_FALSE(program.log().contains(QStringLiteral("mouse trigger"))) << qPrintable(program.log());
}
