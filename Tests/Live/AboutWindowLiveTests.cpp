/*
 * Shows the real window, puts the pointer over its close control with synthetic X server input,
 * presses and releases button 1, and expects the window to hide.
 */
#include "LiveSupport.hpp"

#include "Support/TestArtifacts.hpp"
#include "TessaruneApp/AboutWindow.hpp"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

// The About window has no title bar: a real click on its own close control closes it.
TEST(AboutWindowLive, ItsCloseControlClosesItWithTheMouse) {
    AboutWindow about;
    about.move(400, 300);
    about.show();
    // Exposure and a still picture come first, so the geometry read below is final and the click
    // meets a window that is on screen.
    ASSERT_TRUE(waitUntil([&] { return about.windowHandle() && about.windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitUntilStill([&] { return about.grab().toImage(); }));
    EXPECT_EQ(about.frameGeometry(), about.geometry()) << "no title bar";
    const QRect frame = about.geometry();
    // The picture takes 10 pixels of the desktop on each side, hence 20 more in width and height.
    ASSERT_TRUE(QGuiApplication::primaryScreen()
                    ->grabWindow(0, frame.x() - 10, frame.y() - 10, frame.width() + 20, frame.height() + 20)
                    .save(test::artifactsDir() + QStringLiteral("/about-window.png")));

    auto* close = about.findChild<QAbstractButton*>(QStringLiteral("about.close"));
    ASSERT_NE(close, nullptr);
    OtherClient pointer;
    const QPoint at = close->mapToGlobal(close->rect().center());
    xcb_test_fake_input(pointer.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, pointer.root(), std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    pointer.sync();
    // The window handles the motion before the button goes down, so the press finds the pointer
    // already over the control.
    takeInInput();
    pointer.fakeKey(XCB_BUTTON_PRESS, 1);
    pointer.fakeKey(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(waitUntil([&] { return !about.isVisible(); }));
}
