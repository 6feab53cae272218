#include "LiveSupport.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <QTimer>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// Runs the loop until what was queued before this call has run.
void runQueuedCalls() {
    bool reached = false;
    QTimer::singleShot(0, [&] { reached = true; });
    waitUntil([&] { return reached; });
}

} // namespace

// Writing a request also reads whatever the server has sent meanwhile into xcb's queue, where the
// socket notifier never sees it: an event that arrives just before a flush still reaches the
// listeners (a hotkey press or a change of the window in front would otherwise wait for the next
// event, which may never come).
TEST(X11ConnectionFlushLiveTest, AnEventReadDuringAFlushIsStillDelivered) {
    X11Connection connection;
    ASSERT_TRUE(connection.isAvailable());
    xcb_connection_t* c = connection.xcb();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.rootWindow(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    ASSERT_TRUE(connection.sync());
    runQueuedCalls(); // nothing left over from the set-up's own reads

    int notified = 0;
    QObject::connect(&connection, &X11Connection::eventReceived, [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == window) {
            ++notified;
        }
    });
    OtherClient other;
    const std::uint32_t value = 1;
    xcb_change_property(other.xcb(), XCB_PROP_MODE_REPLACE, window, other.atom("TESSARUNE_FLUSH_PROBE"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    other.sync(); // the notification is on its way to `connection` now
    xcb_no_operation(c);
    connection.flush();
    EXPECT_TRUE(waitUntil([&] { return notified == 1; }));
    xcb_destroy_window(c, window);
    connection.flush();
}
