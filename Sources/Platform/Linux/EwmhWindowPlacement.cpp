/*
 * Reads window and monitor geometry from the X server and asks the window manager to move windows,
 * both in terms of the frame the user sees. The static functions are pure arithmetic on
 * rectangles, margins and reservations, while the others fetch their inputs over the shared
 * connection and do nothing when it is unavailable. visibleFrame turns a client area into the
 * visible frame when a window is read, and moveResizeRequest undoes that when one is placed, so
 * the two must change together. displays collects monitors and reservations first and then has
 * workAreaOf cut each monitor down. place is a coroutine, because a maximised or fullscreen window
 * must leave that state before its margins can be trusted for the size sum.
 */
#include "Platform/Linux/EwmhWindowPlacement.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <xcb/xinerama.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <cstring>

namespace tessarune {

namespace {

// The 32-bit values of a property reply; empty when there is none or it is of another format.
// Frees the reply.
std::vector<std::uint32_t> cardinalsIn(xcb_get_property_reply_t* reply) {
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
        // The reply's length is in bytes: four 32-bit items give 16, hence 4 values.
        values.resize(size_t(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t));
        if (!values.empty()) {
            std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * sizeof(std::uint32_t));
        }
    }
    // The values were copied out above, so the reply can go; free accepts the null of a failed
    // request.
    std::free(reply);
    return values;
}

// The 32-bit values of a property; empty when it is missing or of another format.
std::vector<std::uint32_t> placementCardinals(X11Connection& connection, xcb_window_t window, const QByteArray& name,
                                              xcb_atom_t type, std::uint32_t maxLongs) {
    std::vector<std::uint32_t> values;
    // Without an atom there is no property to ask for, so the result is empty without a request
    // about the window.
    const xcb_atom_t property = connection.atom(name);
    if (property == XCB_ATOM_NONE) {
        return values;
    }
    xcb_generic_error_t* error = nullptr;
    // A property of another type than the one asked for comes back with no value bytes, so it too
    // ends as an empty vector. This call waits for its answer, one round trip per property;
    // cardinalsOfEach avoids that for long lists.
    auto* reply = xcb_get_property_reply(connection.xcb(),
                                         xcb_get_property(connection.xcb(), 0, window, property, type, 0, maxLongs), &error);
    connection.takeError(error, "GetProperty (window placement)");
    return cardinalsIn(reply);
}

// Four edge sizes from a property; zero when it is missing.
EdgeSizes edgeSizes(X11Connection& connection, xcb_window_t window, const QByteArray& name) {
    const auto values = placementCardinals(connection, window, name, XCB_ATOM_CARDINAL, 4);
    // A short property counts as missing as a whole, so the indexing below stays in range and no
    // half-read margins get into the sums.
    if (values.size() < 4) {
        return {0, 0, 0, 0};
    }
    return {values[0], values[1], values[2], values[3]};
}

// The window manager's decorations around the window.
EdgeSizes frameExtents(X11Connection& connection, xcb_window_t window) {
    return edgeSizes(connection, window, "_NET_FRAME_EXTENTS");
}

// The invisible margins (shadows) of a window that draws its own decorations.
EdgeSizes clientSideMargins(X11Connection& connection, xcb_window_t window) {
    return edgeSizes(connection, window, "_GTK_FRAME_EXTENTS");
}

// Whether the closed ranges [a0, a1] and [b0, b1] share a point.
bool overlaps(double a0, double a1, double b0, double b1) {
    // Both ends belong to the ranges, so callers pass the last row or column, not the one after
    // it: rows 0 to 1079 and 1080 to 2159 do not overlap, while 0 to 1080 and 1080 to 2159 would.
    return a0 <= b1 && b0 <= a1;
}

// The 32-bit values of one property of many windows, asked all at once and then collected.
std::vector<std::vector<std::uint32_t>> cardinalsOfEach(X11Connection& connection, const std::vector<std::uint32_t>& windows,
                                                         const QByteArray& name, std::uint32_t maxLongs) {
    // Sized up front so that results[i] belongs to windows[i] on each path, including the early
    // return and windows that fail; displays indexes by this.
    std::vector<std::vector<std::uint32_t>> results(windows.size());
    const xcb_atom_t property = connection.atom(name);
    if (property == XCB_ATOM_NONE) {
        return results;
    }
    xcb_connection_t* c = connection.xcb();
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    // All requests go out before the first reply is awaited, so the cost is about one round trip
    // instead of one for each window.
    for (const std::uint32_t window : windows) {
        cookies.push_back(xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, maxLongs));
    }
    // Windows that went meanwhile answer with an error; those are expected and not logged one by one.
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_get_property_reply(c, cookies[i], &error);
        // xcb hands the error over to the caller, so it has to be freed even though it is ignored.
        std::free(error);
        results[i] = cardinalsIn(reply);
    }
    return results;
}

// False when the server refused the message (the window or the atom is gone, the connection broke).
bool sendToWindowManager(X11Connection& connection, xcb_window_t window, const QByteArray& type,
                         const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // The event is delivered to the root window, so this field is what tells the window manager
    // which window is meant.
    message.window = window;
    message.type = connection.atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    // The window manager is the client that selects substructure redirection on the root, and this
    // mask is how the message reaches it. The checked form makes a refusal by the server visible;
    // it says nothing about whether the window manager acts on the message.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection.xcb(), 0, connection.rootWindow(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
    return !connection.check(cookie, "SendEvent").has_value();
}

} // namespace

std::optional<EdgeReservation> EwmhWindowPlacement::reservationFrom(const std::vector<std::uint32_t>& partial,
                                                                   const std::vector<std::uint32_t>& plain, double rootWidth,
                                                                   double rootHeight) {
    // The partial form wins when both are present, since it says which rows or columns are
    // covered. Extra values are ignored; fewer than 12 fall through to the plain form.
    if (partial.size() >= 12) {
        EdgeReservation reservation{};
        std::copy_n(partial.begin(), 12, reservation.begin());
        return reservation;
    }
    if (plain.size() >= 4) {
        // Ends are inclusive, so a root 1080 high ends at row 1079. A plain {0, 0, 30, 0} on a
        // 1920x1080 root becomes a top reservation of 30 over columns 0 to 1919. The clamp keeps
        // the conversion to unsigned from seeing a negative number.
        const auto lastRow = std::uint32_t(std::max(0.0, rootHeight - 1));
        const auto lastColumn = std::uint32_t(std::max(0.0, rootWidth - 1));
        return EdgeReservation{plain[0], plain[1], plain[2], plain[3], 0, lastRow, 0, lastRow, 0, lastColumn, 0, lastColumn};
    }
    return std::nullopt;
}

ScreenRect EwmhWindowPlacement::workAreaOf(const ScreenRect& monitor, double rootWidth, double rootHeight,
                                           const std::vector<EdgeReservation>& reservations) {
    // These are one past the last column and row, which is why the overlap tests below subtract 1.
    const double monitorRight = monitor.x + monitor.width;
    const double monitorBottom = monitor.y + monitor.height;
    double left = monitor.x;
    double right = monitorRight;
    double top = monitor.y;
    double bottom = monitorBottom;
    for (const EdgeReservation& r : reservations) {
        const auto [leftSize, rightSize, topSize, bottomSize, leftStart, leftEnd, rightStart, rightEnd, topStart, topEnd,
                    bottomStart, bottomEnd] = r;
        // Whether each reservation reaches into the monitor: along its edge, then across it.
        const bool atLeft = leftSize > 0 && overlaps(leftStart, leftEnd, monitor.y, monitorBottom - 1) && leftSize > monitor.x;
        // With a root 3840 wide and a right reservation of 48, the limit is 3792. That cuts a
        // monitor spanning 1920 to 3840 down to a width of 1872 and leaves the one spanning 0 to
        // 1920 alone.
        const bool atRight = rightSize > 0 && overlaps(rightStart, rightEnd, monitor.y, monitorBottom - 1)
                             && rootWidth - rightSize < monitorRight;
        const bool atTop = topSize > 0 && overlaps(topStart, topEnd, monitor.x, monitorRight - 1) && topSize > monitor.y;
        const bool atBottom = bottomSize > 0 && overlaps(bottomStart, bottomEnd, monitor.x, monitorRight - 1)
                              && rootHeight - bottomSize < monitorBottom;
        // Each edge moves only while something of the monitor stays free.
        if (atLeft) {
            // Taking the maximum lets several panels at one edge combine: the deepest one counts
            // and they do not add up. A left reservation of 1960 moves the edge to 1960 on a
            // monitor spanning 1920 to 3840, but is dropped on one spanning 0 to 1920, where it
            // would pass the right side.
            const double edge = std::max(left, double(leftSize));
            left = edge < right ? edge : left;
        }
        if (atRight) {
            const double edge = std::min(right, rootWidth - rightSize);
            right = edge > left ? edge : right;
        }
        if (atTop) {
            const double edge = std::max(top, double(topSize));
            top = edge < bottom ? edge : top;
        }
        if (atBottom) {
            const double edge = std::min(bottom, rootHeight - bottomSize);
            bottom = edge > top ? edge : bottom;
        }
    }
    return ScreenRect{left, top, right - left, bottom - top};
}

// For a client of 800x600 at (100, 130) with decorations {1, 1, 30, 1} and no shadow, the result
// is 802x631 at (99, 100). The size stays at least 1 even when the reported shadows exceed the
// window.
ScreenRect EwmhWindowPlacement::visibleFrame(const ScreenRect& client, const EdgeSizes& decorations, const EdgeSizes& invisible) {
    const auto [left, right, top, bottom] = decorations;
    const auto [shadowLeft, shadowRight, shadowTop, shadowBottom] = invisible;
    return ScreenRect{client.x - left + shadowLeft, client.y - top + shadowTop,
                      std::max(1.0, client.width + left + right - shadowLeft - shadowRight),
                      std::max(1.0, client.height + top + bottom - shadowTop - shadowBottom)};
}

// The inverse of visibleFrame for the size: 802x631 with decorations {1, 1, 30, 1} gives back
// 800x600. The decorations do not enter x and y, because the position asked for is already that of
// the outer corner. Shadows do, since they belong to the client's area: a frame at x = 100 with a
// left shadow of 26 is requested at 74.
ScreenRect EwmhWindowPlacement::moveResizeRequest(const ScreenRect& frame, const EdgeSizes& decorations,
                                                  const EdgeSizes& invisible) {
    const auto [left, right, top, bottom] = decorations;
    const auto [shadowLeft, shadowRight, shadowTop, shadowBottom] = invisible;
    // Rounded here because the message carries whole numbers; the floor of 1 keeps a zero or
    // negative size from being requested.
    const auto whole = [](double value) { return std::max(1.0, std::round(value)); };
    return ScreenRect{std::round(frame.x - shadowLeft), std::round(frame.y - shadowTop),
                      whole(frame.width - left - right + shadowLeft + shadowRight),
                      whole(frame.height - top - bottom + shadowTop + shadowBottom)};
}

EwmhWindowPlacement::EwmhWindowPlacement(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool EwmhWindowPlacement::isAvailable() const {
    return m_connection && m_connection->isAvailable();
}

std::optional<PlacedWindow> EwmhWindowPlacement::activeWindow() {
    if (!isAvailable()) {
        return std::nullopt;
    }
    X11Connection& connection = *m_connection;
    const auto active = placementCardinals(connection, connection.rootWindow(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 1);
    xcb_window_t window = XCB_WINDOW_NONE;
    // The root as active window is treated like none, since it is not a window that could be
    // placed.
    if (!active.empty() && active.front() != XCB_WINDOW_NONE && active.front() != connection.rootWindow()) {
        window = active.front();
    } else if (const std::optional<std::uint32_t> listed = frontListedWindow()) {
        // No window is active (the desktop was clicked): the first listed window, the one in front.
        window = *listed;
    } else {
        return std::nullopt;
    }
    xcb_connection_t* c = connection.xcb();
    // Both requests are sent before either reply is read, which saves a round trip.
    const auto geometryCookie = xcb_get_geometry(c, window);
    // The geometry's own x and y are relative to the parent, which is often a frame made by the
    // window manager. Translating the client's (0, 0) to the root gives the position on screen
    // whatever the nesting.
    const auto originCookie = xcb_translate_coordinates(c, window, connection.rootWindow(), 0, 0);
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, geometryCookie, &error);
    connection.takeError(error, "GetGeometry (active window)");
    error = nullptr;
    auto* origin = xcb_translate_coordinates_reply(c, originCookie, &error);
    connection.takeError(error, "TranslateCoordinates (active window)");
    std::optional<PlacedWindow> placed;
    // The window may close between the requests, so either reply can be missing; the result is
    // then empty, and whichever reply did arrive is still freed below.
    if (geometry && origin) {
        const ScreenRect client{double(origin->dst_x), double(origin->dst_y), double(geometry->width), double(geometry->height)};
        placed = PlacedWindow{window, visibleFrame(client, frameExtents(connection, window), clientSideMargins(connection, window))};
    }
    std::free(geometry);
    std::free(origin);
    return placed;
}

std::optional<std::uint32_t> EwmhWindowPlacement::frontListedWindow() {
    X11Connection& connection = *m_connection;
    const auto stacking =
        placementCardinals(connection, connection.rootWindow(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, clientCap);
    const xcb_atom_t hidden = connection.atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t normal = connection.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t dialog = connection.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    // Bottom to top: the last one that is an ordinary window on screen is in front.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const auto window = static_cast<xcb_window_t>(*it);
        const auto types = placementCardinals(connection, window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, 16);
        // A window without a type counts as ordinary. Otherwise only the first type listed
        // decides, as EWMH has clients list them in order of preference, so docks, desktops and
        // the like are passed over.
        const bool ordinary = types.empty() || types.front() == normal || types.front() == dialog;
        const auto states = placementCardinals(connection, window, "_NET_WM_STATE", XCB_ATOM_ATOM, 64);
        // Minimised windows stay in the stacking list and are told apart only by this state.
        const bool shown = std::find(states.begin(), states.end(), hidden) == states.end();
        if (ordinary && shown) {
            return window;
        }
    }
    return std::nullopt;
}

std::vector<DisplayArea> EwmhWindowPlacement::displays() {
    std::vector<DisplayArea> areas;
    if (!isAvailable()) {
        return areas;
    }
    X11Connection& connection = *m_connection;
    xcb_connection_t* c = connection.xcb();
    std::vector<ScreenRect> monitors;
    // This reply belongs to the connection's cache and must not be freed. The presence check
    // matters: xcb closes the connection when a request is made for an extension the server lacks.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xinerama_id);
    if (extension && extension->present) {
        xcb_generic_error_t* error = nullptr;
        auto* active = xcb_xinerama_is_active_reply(c, xcb_xinerama_is_active(c), &error);
        connection.takeError(error, "XineramaIsActive");
        if (active && active->state) {
            error = nullptr;
            auto* screens = xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), &error);
            connection.takeError(error, "XineramaQueryScreens");
            if (screens) {
                const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(screens);
                const int count = xcb_xinerama_query_screens_screen_info_length(screens);
                for (int i = 0; i < count; ++i) {
                    monitors.push_back(ScreenRect{double(info[i].x_org), double(info[i].y_org), double(info[i].width),
                                                  double(info[i].height)});
                }
                // The screen entries point into this reply, so it is freed only after the loop has
                // copied them.
                std::free(screens);
            }
        }
        std::free(active);
    }
    xcb_generic_error_t* error = nullptr;
    auto* root = xcb_get_geometry_reply(c, xcb_get_geometry(c, connection.rootWindow()), &error);
    connection.takeError(error, "GetGeometry (root)");
    // Reservations are measured from the root's edges, so without its size no work area can be
    // computed and the list stays empty, even if monitors were found.
    if (!root) {
        return areas;
    }
    const double rootWidth = root->width;
    const double rootHeight = root->height;
    std::free(root);
    // Without Xinerama, or with no screens reported, the whole root counts as a single monitor.
    if (monitors.empty()) {
        monitors.push_back(ScreenRect{0, 0, rootWidth, rootHeight});
    }
    // Each monitor loses what the panels and docks on it keep for themselves. _NET_WORKAREA cannot
    // say this: it is one rectangle for all monitors together.
    const auto clients = placementCardinals(connection, connection.rootWindow(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, clientCap);
    // Both forms are read for the same list in the same order, so index i below means the same
    // client in each.
    const auto partial = cardinalsOfEach(connection, clients, "_NET_WM_STRUT_PARTIAL", 12);
    const auto plain = cardinalsOfEach(connection, clients, "_NET_WM_STRUT", 4);
    std::vector<EdgeReservation> reservations;
    for (size_t i = 0; i < clients.size(); ++i) {
        if (const auto reservation = reservationFrom(partial[i], plain[i], rootWidth, rootHeight)) {
            reservations.push_back(*reservation);
        }
    }
    // Each monitor is tested against all reservations; workAreaOf skips those that do not reach
    // it.
    for (const ScreenRect& monitor : monitors) {
        areas.push_back(DisplayArea{monitor, workAreaOf(monitor, rootWidth, rootHeight, reservations)});
    }
    return areas;
}

QCoro::Task<bool> EwmhWindowPlacement::place(std::uint64_t windowId, ScreenRect frame) {
    // X window ids are 32 bits wide: a larger number would be cut to the id of some other window
    // by the cast below, and 0 stands for no window.
    if (!isAvailable() || windowId == 0 || windowId > 0xffffffffu) {
        co_return false;
    }
    // Held by this frame: the placement may go while the wait below is suspended.
    const std::shared_ptr<X11Connection> held = m_connection;
    X11Connection& connection = *held;
    const auto window = static_cast<xcb_window_t>(windowId);
    // Source indication 2: the request comes from the user's own tool.
    constexpr std::uint32_t fromUser = 2;
    constexpr std::uint32_t removeState = 0;
    // The order matters: the first two are sent together as the maximised pair, the third on its
    // own.
    const std::array<xcb_atom_t, 3> sizedStates{connection.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                                connection.atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                                                connection.atom("_NET_WM_STATE_FULLSCREEN")};
    // Asks the server anew at each call, so the wait loop below sees the state change as soon as
    // it is published.
    const auto isSized = [&] {
        const auto states = placementCardinals(connection, window, "_NET_WM_STATE", XCB_ATOM_ATOM, 64);
        return std::any_of(states.begin(), states.end(), [&](std::uint32_t state) {
            return std::find(sizedStates.begin(), sizedStates.end(), state) != sizedStates.end();
        });
    };
    if (isSized()) {
        // Taken before the state is changed, as the mark against which the second loop recognises
        // new decorations.
        const std::array<std::uint32_t, 4> sizedExtents = frameExtents(connection, window);
        // One _NET_WM_STATE message has room for two states, so three states take two messages.
        // Removing a state the window does not have changes nothing, so there is no need to find
        // out which one was set.
        sendToWindowManager(connection, window, "_NET_WM_STATE", {removeState, sizedStates[0], sizedStates[1], fromUser, 0});
        sendToWindowManager(connection, window, "_NET_WM_STATE", {removeState, sizedStates[2], 0, fromUser, 0});
        connection.flush();
        // The decorations change with the state, and the size below depends on them: give the
        // window manager a moment to leave the state and then to publish the new decorations (it
        // answers within milliseconds; a window whose decorations stay the same costs the short wait).
        QElapsedTimer waited;
        waited.start();
        // Gives a fresh 5 ms timer. The caller keeps the pointer in a local across the co_await,
        // so the timer lives until it fires; awaiting it leaves the event loop running instead of
        // blocking the thread.
        const auto pause = [] {
            auto tick = std::make_shared<QTimer>();
            tick->setSingleShot(true);
            tick->start(5);
            return tick;
        };
        // Bounded, since a window manager may ignore the request; after about 250 ms the placement
        // is attempted anyway.
        while (isSized() && waited.elapsed() < 250) {
            const auto tick = pause();
            co_await qCoro(tick.get()).waitForTimeout();
        }
        // The second wait gets 60 ms of its own from here: if the state was left after 40 ms, it
        // ends by about 100 ms, or sooner when the extents change.
        const qint64 settled = waited.elapsed();
        while (frameExtents(connection, window) == sizedExtents && waited.elapsed() < settled + 60) {
            const auto tick = pause();
            co_await qCoro(tick.get()).waitForTimeout();
        }
    }
    // North-west gravity: x and y place the outer top-left corner; width and height are the client's.
    const ScreenRect request = moveResizeRequest(frame, frameExtents(connection, window), clientSideMargins(connection, window));
    constexpr std::uint32_t northWest = 1;
    // Bits 8 to 11 say that x, y, width and height are all given; a value whose bit is unset would
    // be ignored.
    constexpr std::uint32_t allFour = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
    // The first word holds the gravity in the low byte, the four presence bits and the source from
    // bit 12 on: 1 | 0xf00 | 0x2000 = 0x2f01. Positions can be negative, and converting a negative
    // double straight to unsigned is undefined, so they pass through a signed integer: -10 is sent
    // as 0xfffffff6.
    const bool sent = sendToWindowManager(
        connection, window, "_NET_MOVERESIZE_WINDOW",
        {northWest | allFour | (fromUser << 12), std::uint32_t(std::int32_t(request.x)), std::uint32_t(std::int32_t(request.y)),
         std::uint32_t(request.width), std::uint32_t(request.height)});
    connection.flush();
    // True means the server accepted the message, not that the window has moved: the window
    // manager handles it later and may adjust or refuse it.
    co_return sent;
}

} // namespace tessarune
