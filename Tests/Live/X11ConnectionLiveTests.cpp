/*
 * Drives the X11 classes against a real display and checks what they report when requests fail,
 * when no display can be opened and when the socket ends under them. The classes that post, grab
 * keys or list windows are built on one shared X11Connection, so its availability decides theirs.
 * Errors and loss arrive through the event loop, which is why the tests wait for them instead of
 * asserting right after the request.
 */
#include "LiveSupport.hpp"

#include "Utilities/Logging/LogSink.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/KeyGrabTable.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11InputPermissions.hpp"
#include "Platform/Linux/XTestKeyEventPoster.hpp"
#include "TessaruneApp/LivePlatform.hpp"

#include <sys/socket.h>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(X11ConnectionLiveTest, XErrorsAreLoggedAndReportedNotFatal) {
    LogCapture log;
    X11Connection connection;
    ASSERT_TRUE(connection.isAvailable());
    // Must name no existing window, since both requests below count on the server refusing it.
    constexpr xcb_window_t bogus = 0x7ffff1;

    // The checked form keeps the error out of the event queue and hands it to the caller that
    // asked, so no listener is needed here.
    const auto checked = connection.check(xcb_map_window_checked(connection.xcb(), bogus), "MapWindow");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->name(), QStringLiteral("BadWindow"));
    EXPECT_EQ(checked->resourceId, bogus);

    // An unchecked request has no caller waiting for its error, which comes in with the events.
    // The flush matters because xcb buffers requests, and an unsent one would never be answered.
    std::vector<X11Error> reported;
    QObject::connect(&connection, &X11Connection::errorReceived,
                     [&](const X11Error& error) { reported.push_back(error); });
    xcb_map_window(connection.xcb(), bogus);
    connection.flush();
    ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }));
    // Code 3 is BadWindow in the core X protocol.
    EXPECT_EQ(reported.front().code, 3);
    EXPECT_TRUE(connection.isAvailable());
    // One line for the checked request and one for the unchecked, so neither path is silent or
    // logs twice.
    EXPECT_EQ(log.countContaining(QStringLiteral("BadWindow")), 2);
}

TEST(X11ConnectionLiveTest, TheDisplayGrantsPostingAndListening) {
    auto connection = std::make_shared<X11Connection>();
    X11InputPermissions permissions(connection);
    EXPECT_TRUE(permissions.canPostEvents());
    EXPECT_TRUE(permissions.canListen());
}

TEST(X11ConnectionLiveTest, WithoutADisplayEverythingIsUnavailable) {
    // The variable is put back right after the constructor has run, because later tests in this
    // process need the display.
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    auto connection = std::make_shared<X11Connection>();
    qputenv("DISPLAY", display);

    EXPECT_FALSE(connection->isAvailable());
    EXPECT_EQ(connection->xcb(), nullptr);
    X11InputPermissions permissions(connection);
    EXPECT_FALSE(permissions.canPostEvents());
    EXPECT_FALSE(permissions.canListen());
    EXPECT_FALSE(XTestKeyEventPoster(connection).post(0, 0x100000));
    KeyGrabTable grabs(connection);
    // The reason has to be unavailable, so a caller can tell a missing display from other
    // refusals.
    EXPECT_EQ(grabs.grab(49, 0x120000, nullptr, {}).refusal, KeyGrabRefusal::unavailable);
    EwmhWindowSystem windows(connection);
    EXPECT_FALSE(windows.isAvailable());
    EXPECT_FALSE(windows.activeWindow());
    EXPECT_TRUE(windows.clientWindows().empty());
    EXPECT_FALSE(windows.activate(1));

    // A display that cannot be reached is the same as none.
    X11Connection unreachable(":4242");
    EXPECT_FALSE(unreachable.isAvailable());
}

// The program's display connection breaking (the server restarting, the client killed) reaches the
// listener of the live platform once, so the program can end instead of living on without keys.
TEST(X11ConnectionLiveTest, ALostConnectionReachesTheLivePlatformsListenerOnce) {
    LogCapture log;
    int lost = 0;
    PlatformServices platform = makeLivePlatform([&] { ++lost; });
    auto* connection = static_cast<X11Connection*>(platform.shared.get());
    ASSERT_TRUE(connection->isAvailable());
    // What a server going away looks like from here: the socket ends.
    ::shutdown(xcb_get_file_descriptor(connection->xcb()), SHUT_RDWR);
    // Waits for more than zero, not exactly one, so that a second call shows up in the count
    // below.
    EXPECT_TRUE(waitUntil([&] { return lost > 0; }));
    pump(100); // proves that the loss is told once
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(log.countContaining(QStringLiteral("X connection was lost")), 0) << "the listener has the one line to say";
}
