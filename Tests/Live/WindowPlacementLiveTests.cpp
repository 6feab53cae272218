#include "LiveSupport.hpp"

#include "Core/Services/Implementations/WindowManagementService.hpp"
#include "Platform/Linux/EwmhWindowPlacement.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessarune;
using namespace tessarune::live;

namespace {

struct PlacementRig {
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows{connection};
    std::shared_ptr<EwmhWindowPlacement> placement = std::make_shared<EwmhWindowPlacement>(connection);
    WindowManagementService service{placement};
    OtherClient client;

    // Whether the window manager has framed the window (its decoration sizes are known).
    bool framed(xcb_window_t window) {
        return waitUntil([&] {
            xcb_connection_t* c = connection->xcb();
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, connection->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
            const bool known = reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
            free(reply);
            return known;
        });
    }

    // Whether the window manager lists the state among the window's states.
    bool hasState(xcb_window_t window, const QByteArray& state) {
        const xcb_atom_t wanted = connection->atom(state);
        return waitUntil([&] {
            xcb_connection_t* c = connection->xcb();
            auto* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, connection->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
            bool found = false;
            if (reply != nullptr && reply->format == 32) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                found = std::find(atoms, atoms + xcb_get_property_value_length(reply) / 4, wanted)
                        != atoms + xcb_get_property_value_length(reply) / 4;
            }
            free(reply);
            return found;
        });
    }

    // Whether the active window comes to that frame (give or take a pixel of rounding).
    bool settlesAt(const ScreenRect& expected) {
        return waitUntil([&] {
            const auto active = placement->activeWindow();
            return active && std::abs(active->frame.x - expected.x) <= 1 && std::abs(active->frame.y - expected.y) <= 1
                   && std::abs(active->frame.width - expected.width) <= 1
                   && std::abs(active->frame.height - expected.height) <= 1;
        }, 5000);
    }

    std::optional<ScreenRect> activeFrame() {
        const auto active = placement->activeWindow();
        return active ? std::optional(active->frame) : std::nullopt;
    }
};

std::string describe(const std::optional<ScreenRect>& r) {
    if (!r) {
        return "none";
    }
    return QStringLiteral("%1,%2 %3x%4").arg(r->x).arg(r->y).arg(r->width).arg(r->height).toStdString();
}

void maximise(OtherClient& client, xcb_window_t window, xcb_atom_t state, xcb_atom_t vert, xcb_atom_t horz) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = 1; // add
    message.data.data32[1] = vert;
    message.data.data32[2] = horz;
    message.data.data32[3] = 2;
    xcb_send_event(client.xcb(), 0, client.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    client.sync();
}

// Sets a panel's strut: `size` pixels along the top of the root window, over columns first..last.
void reserveTop(PlacementRig& rig, xcb_window_t panel, std::uint32_t size, double first, double last) {
    const std::array<std::uint32_t, 12> strut{0, 0, size, 0, 0, 0, 0, 0, std::uint32_t(first), std::uint32_t(last), 0, 0};
    xcb_change_property(rig.client.xcb(), XCB_PROP_MODE_REPLACE, panel, rig.connection->atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut.data());
    rig.client.sync();
}

// The work area of the monitor with that frame; absent when no monitor has it.
std::optional<ScreenRect> workAreaOf(PlacementRig& rig, const ScreenRect& frame) {
    for (const DisplayArea& display : rig.placement->displays()) {
        if (display.frame == frame) {
            return display.workArea;
        }
    }
    return std::nullopt;
}

} // namespace

// The struts are read from the clients themselves.
TEST(WindowPlacementLiveTest, APanelsStrutCutsTheWorkAreaOfItsMonitor) {
    PlacementRig rig;
    const std::vector<DisplayArea> displays = rig.placement->displays();
    ASSERT_FALSE(displays.empty());
    const ScreenRect monitor = displays.front().frame;
    ProbeWindow panel(rig.client, "tessarune-panel", "TessarunePanel");
    reserveTop(rig, panel.id(), 40, monitor.x, monitor.x + monitor.width - 1);
    const ScreenRect cut{monitor.x, monitor.y + 40, monitor.width, monitor.height - 40};
    EXPECT_TRUE(waitUntil([&] { return workAreaOf(rig, monitor) == cut; })) << describe(workAreaOf(rig, monitor));
}

// A panel's strut cuts the work area of the monitor it stands on, not of the others (one
// _NET_WORKAREA for the whole desktop would cut them all). Runs on two monitors side by side:
// scripts/with-xvfb.sh with TESSARUNE_XVFB_MONITORS=2.
TEST(WindowPlacementLiveTest, TwoMonitorsAStrutOnOneCutsThatMonitorsAreaOnly) {
    PlacementRig rig;
    const std::vector<DisplayArea> displays = rig.placement->displays();
    std::optional<std::pair<ScreenRect, ScreenRect>> sideBySide;
    for (const DisplayArea& a : displays) {
        for (const DisplayArea& b : displays) {
            if (!sideBySide && a.frame.x + a.frame.width <= b.frame.x) {
                sideBySide = std::pair{a.frame, b.frame};
            }
        }
    }
    if (!sideBySide) {
        GTEST_SKIP() << "the display has no two monitors side by side";
    }
    const auto [left, right] = *sideBySide;
    EXPECT_EQ(workAreaOf(rig, left), left);
    EXPECT_EQ(workAreaOf(rig, right), right);

    // A 40-pixel panel along the top of the right-hand monitor only.
    ProbeWindow panel(rig.client, "tessarune-panel", "TessarunePanel");
    reserveTop(rig, panel.id(), std::uint32_t(right.y) + 40, right.x, right.x + right.width - 1);
    const ScreenRect cut{right.x, right.y + 40, right.width, right.height - 40};
    EXPECT_TRUE(waitUntil([&] { return workAreaOf(rig, right) == cut; })) << describe(workAreaOf(rig, right));
    EXPECT_EQ(workAreaOf(rig, left), left) << describe(workAreaOf(rig, left));
}

TEST(WindowPlacementLiveTest, PlacesARealWindowOnItsMonitorEvenWhenMaximised) {
    PlacementRig rig;
    ProbeWindow probe(rig.client, "tessarune-placement", "TessarunePlacement");
    ASSERT_TRUE(rig.windows.activate(probe.id()));
    ASSERT_TRUE(awaitActive(rig.windows, probe.id()));
    ASSERT_TRUE(rig.framed(probe.id()));
    const std::vector<DisplayArea> displays = rig.placement->displays();
    ASSERT_FALSE(displays.empty());
    const ScreenRect work = displays.front().workArea;

    test::awaitTask(rig.service.apply(WindowOp::leftHalf));
    EXPECT_TRUE(rig.settlesAt({work.x, work.y, work.width / 2, work.height})) << describe(rig.activeFrame());

    test::awaitTask(rig.service.apply(WindowOp::bottomRight));
    EXPECT_TRUE(rig.settlesAt({work.x + work.width / 2, work.y + work.height / 2, work.width / 2, work.height / 2}))
        << describe(rig.activeFrame());

    // A maximised window leaves that state first, or the window manager would keep it full size.
    maximise(rig.client, probe.id(), rig.connection->atom("_NET_WM_STATE"), rig.connection->atom("_NET_WM_STATE_MAXIMIZED_VERT"),
             rig.connection->atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    ASSERT_TRUE(rig.settlesAt(work)) << describe(rig.activeFrame());
    ASSERT_TRUE(rig.hasState(probe.id(), "_NET_WM_STATE_MAXIMIZED_HORZ"));
    test::awaitTask(rig.service.apply(WindowOp::leftThird));
    EXPECT_TRUE(rig.settlesAt({work.x, work.y, std::round(work.width / 3), work.height})) << describe(rig.activeFrame());
}

// Runs when the display has two monitors: scripts/with-xvfb.sh with TESSARUNE_XVFB_MONITORS=2.
TEST(WindowPlacementLiveTest, TwoMonitorsMovesARealWindowToTheNextMonitorAndBack) {
    PlacementRig rig;
    const std::vector<DisplayArea> displays = rig.placement->displays();
    if (displays.size() < 2) {
        GTEST_SKIP() << "the display has one monitor";
    }
    // Side by side, not one over the other: moving between them really changes the place.
    const ScreenRect a = displays[0].frame;
    const ScreenRect b = displays[1].frame;
    ASSERT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
        << describe(a) << " overlaps " << describe(b);
    ProbeWindow probe(rig.client, "tessarune-placement", "TessarunePlacement");
    ASSERT_TRUE(rig.windows.activate(probe.id()));
    ASSERT_TRUE(awaitActive(rig.windows, probe.id()));
    ASSERT_TRUE(rig.framed(probe.id()));
    const ScreenRect first = displays[0].workArea;
    const ScreenRect second = displays[1].workArea;

    test::awaitTask(rig.service.apply(WindowOp::leftHalf));
    ASSERT_TRUE(rig.settlesAt({first.x, first.y, first.width / 2, first.height})) << describe(rig.activeFrame());

    test::awaitTask(rig.service.apply(WindowOp::nextDisplay));
    const double width = std::min(first.width / 2, second.width);
    const double height = std::min(first.height, second.height);
    EXPECT_TRUE(rig.settlesAt({second.x, second.y, width, height})) << describe(rig.activeFrame());

    test::awaitTask(rig.service.apply(WindowOp::nextDisplay));
    EXPECT_TRUE(waitUntil([&] {
        const auto frame = rig.activeFrame();
        return frame && frame->x >= first.x && frame->x + frame->width <= first.x + first.width + 1;
    })) << describe(rig.activeFrame());
}

// With no window active (the desktop was clicked), placement takes the first listed window, the
// one in front, as the service does with an application that reports no focused window.
TEST(WindowPlacementLiveTest, WithoutAnActiveWindowTheWindowInFrontIsPlaced) {
    PlacementRig rig;
    ProbeWindow behind(rig.client, "tessarune-behind", "TessaruneBehind");
    ProbeWindow front(rig.client, "tessarune-front", "TessaruneFront");
    ASSERT_TRUE(rig.windows.activate(behind.id()));
    ASSERT_TRUE(rig.windows.activate(front.id()));
    ASSERT_TRUE(awaitActive(rig.windows, front.id()));
    ASSERT_TRUE(rig.framed(front.id()));
    takeInInput(); // a round trip through the window manager: it is done with the activations
    // The desktop is told of no active window, as after a click on the desktop.
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(rig.client.xcb(), XCB_PROP_MODE_REPLACE, rig.client.root(),
                        rig.connection->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &none);
    rig.client.sync();
    ASSERT_TRUE(waitUntil([&] { return !rig.windows.activeWindow().has_value(); }));

    const auto placed = rig.placement->activeWindow();
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(placed->id, front.id());
    const ScreenRect area = rig.placement->displays().front().workArea;
    test::awaitTask(rig.service.apply(WindowOp::leftHalf));
    EXPECT_TRUE(waitUntil([&] {
        const auto frame = rig.placement->activeWindow();
        return frame && frame->id == front.id() && std::abs(frame->frame.width - area.width / 2) <= 1;
    })) << describe(rig.activeFrame());
}
