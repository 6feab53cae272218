#include "LiveSupport.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <QTimer>

#include <cstdlib>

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

// A window of the connection's own that reports property changes, a counter of those reports, and
// another client that changes a property of it: what the tests read its notification with differs.
struct X11ConnectionQueueLiveTest : ::testing::Test {
    X11Connection connection;
    xcb_window_t window = XCB_WINDOW_NONE;
    int notified = 0;
    OtherClient other;

    void SetUp() override {
        ASSERT_TRUE(connection.isAvailable());
        xcb_connection_t* c = connection.xcb();
        window = xcb_generate_id(c);
        const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.rootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
        ASSERT_TRUE(connection.sync());
        runQueuedCalls(); // nothing left over from the set-up's own reads
        QObject::connect(&connection, &X11Connection::eventReceived, [this](const xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == window) {
                ++notified;
            }
        });
    }

    void TearDown() override {
        xcb_destroy_window(connection.xcb(), window);
        connection.flush();
    }

    // Returns once the notification is on its way to `connection`.
    void changePropertyFromTheOtherClient() {
        const std::uint32_t value = 1;
        xcb_change_property(other.xcb(), XCB_PROP_MODE_REPLACE, window, other.atom("TESSARUNE_QUEUE_PROBE"),
                            XCB_ATOM_CARDINAL, 32, 1, &value);
        other.sync();
    }
};

} // namespace

// Writing a request also reads whatever the server has sent meanwhile into xcb's queue, where the
// socket notifier never sees it: an event that arrives just before a flush still reaches the
// listeners (a hotkey press or a change of the window in front would otherwise wait for the next
// event, which may never come).
TEST_F(X11ConnectionQueueLiveTest, AnEventReadDuringAFlushIsStillDelivered) {
    changePropertyFromTheOtherClient();
    xcb_no_operation(connection.xcb());
    connection.flush();
    EXPECT_TRUE(waitUntil([&] { return notified == 1; }));
}

// Waiting for a reply reads the events that came before it into xcb's queue too, and not every wait
// of the program goes through the connection (a window's client id, the struts of many windows, the
// compositor's selection): an event read that way still reaches the listeners on the loop's next
// turn, without any further traffic on the socket.
TEST_F(X11ConnectionQueueLiveTest, AnEventReadWhileWaitingForAReplyIsStillDelivered) {
    changePropertyFromTheOtherClient();
    xcb_connection_t* c = connection.xcb();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_TRUE(waitUntil([&] { return notified == 1; }, 10000));
}
