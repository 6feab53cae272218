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

// The 32-bit values of a property; empty when it is missing or of another format.
std::vector<std::uint32_t> placementCardinals(X11Connection& connection, xcb_window_t window, const QByteArray& name,
                                              xcb_atom_t type, std::uint32_t maxLongs) {
    std::vector<std::uint32_t> values;
    const xcb_atom_t property = connection.atom(name);
    if (property == XCB_ATOM_NONE) {
        return values;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(connection.xcb(),
                                         xcb_get_property(connection.xcb(), 0, window, property, type, 0, maxLongs), &error);
    connection.takeError(error, "GetProperty (window placement)");
    if (reply == nullptr) {
        return values;
    }
    if (reply->format == 32) {
        values.resize(size_t(xcb_get_property_value_length(reply)) / sizeof(std::uint32_t));
        if (!values.empty()) {
            std::memcpy(values.data(), xcb_get_property_value(reply), values.size() * sizeof(std::uint32_t));
        }
    }
    std::free(reply);
    return values;
}

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) {
        return {};
    }
    return ScreenRect{left, top, right - left, bottom - top};
}

// Left, right, top and bottom decoration sizes; zero when the window manager does not say.
std::array<std::uint32_t, 4> frameExtents(X11Connection& connection, xcb_window_t window) {
    const auto values = placementCardinals(connection, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    if (values.size() < 4) {
        return {0, 0, 0, 0};
    }
    return {values[0], values[1], values[2], values[3]};
}

// False when the server refused the message (the window or the atom is gone, the connection broke).
bool sendToWindowManager(X11Connection& connection, xcb_window_t window, const QByteArray& type,
                         const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection.atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection.xcb(), 0, connection.rootWindow(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
    return !connection.check(cookie, "SendEvent").has_value();
}

} // namespace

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
    if (active.empty() || active.front() == XCB_WINDOW_NONE || active.front() == connection.rootWindow()) {
        return std::nullopt;
    }
    const xcb_window_t window = active.front();
    xcb_connection_t* c = connection.xcb();
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, connection.rootWindow(), 0, 0);
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, geometryCookie, &error);
    connection.takeError(error, "GetGeometry (active window)");
    error = nullptr;
    auto* origin = xcb_translate_coordinates_reply(c, originCookie, &error);
    connection.takeError(error, "TranslateCoordinates (active window)");
    std::optional<PlacedWindow> placed;
    if (geometry && origin) {
        const auto [left, right, top, bottom] = frameExtents(connection, window);
        placed = PlacedWindow{window, ScreenRect{double(origin->dst_x) - left, double(origin->dst_y) - top,
                                                 double(geometry->width) + left + right,
                                                 double(geometry->height) + top + bottom}};
    }
    std::free(geometry);
    std::free(origin);
    return placed;
}

std::vector<DisplayArea> EwmhWindowPlacement::displays() {
    std::vector<DisplayArea> areas;
    if (!isAvailable()) {
        return areas;
    }
    X11Connection& connection = *m_connection;
    xcb_connection_t* c = connection.xcb();
    std::vector<ScreenRect> monitors;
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
                std::free(screens);
            }
        }
        std::free(active);
    }
    if (monitors.empty()) {
        xcb_generic_error_t* error = nullptr;
        auto* root = xcb_get_geometry_reply(c, xcb_get_geometry(c, connection.rootWindow()), &error);
        connection.takeError(error, "GetGeometry (root)");
        if (root) {
            monitors.push_back(ScreenRect{0, 0, double(root->width), double(root->height)});
            std::free(root);
        }
    }
    // The work area of the current desktop spans all monitors; each monitor keeps its share of it.
    std::optional<ScreenRect> workArea;
    const auto all = placementCardinals(connection, connection.rootWindow(), "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4 * 64);
    const auto current = placementCardinals(connection, connection.rootWindow(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 1);
    const size_t desktop = current.empty() ? 0 : current.front();
    if (all.size() >= 4 * (desktop + 1)) {
        const size_t at = 4 * desktop;
        workArea = ScreenRect{double(all[at]), double(all[at + 1]), double(all[at + 2]), double(all[at + 3])};
    }
    for (const ScreenRect& monitor : monitors) {
        ScreenRect usable = workArea ? intersection(monitor, *workArea) : monitor;
        if (usable.width <= 0 || usable.height <= 0) {
            usable = monitor;
        }
        areas.push_back(DisplayArea{monitor, usable});
    }
    return areas;
}

QCoro::Task<bool> EwmhWindowPlacement::place(std::uint64_t windowId, ScreenRect frame) {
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
    const std::array<xcb_atom_t, 3> sizedStates{connection.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                                connection.atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                                                connection.atom("_NET_WM_STATE_FULLSCREEN")};
    const auto isSized = [&] {
        const auto states = placementCardinals(connection, window, "_NET_WM_STATE", XCB_ATOM_ATOM, 64);
        return std::any_of(states.begin(), states.end(), [&](std::uint32_t state) {
            return std::find(sizedStates.begin(), sizedStates.end(), state) != sizedStates.end();
        });
    };
    if (isSized()) {
        const std::array<std::uint32_t, 4> sizedExtents = frameExtents(connection, window);
        sendToWindowManager(connection, window, "_NET_WM_STATE", {removeState, sizedStates[0], sizedStates[1], fromUser, 0});
        sendToWindowManager(connection, window, "_NET_WM_STATE", {removeState, sizedStates[2], 0, fromUser, 0});
        connection.flush();
        // The decorations change with the state, and the size below depends on them: give the
        // window manager a moment to leave the state and then to publish the new decorations (it
        // answers within milliseconds; a window whose decorations stay the same costs the short wait).
        QElapsedTimer waited;
        waited.start();
        const auto pause = [] {
            auto tick = std::make_shared<QTimer>();
            tick->setSingleShot(true);
            tick->start(5);
            return tick;
        };
        while (isSized() && waited.elapsed() < 250) {
            const auto tick = pause();
            co_await qCoro(tick.get()).waitForTimeout();
        }
        const qint64 settled = waited.elapsed();
        while (frameExtents(connection, window) == sizedExtents && waited.elapsed() < settled + 60) {
            const auto tick = pause();
            co_await qCoro(tick.get()).waitForTimeout();
        }
    }
    // North-west gravity: x and y place the frame's top-left corner; width and height are the client's.
    const auto [left, right, top, bottom] = frameExtents(connection, window);
    const auto whole = [](double value) { return std::uint32_t(std::max(0.0, std::round(value))); };
    const std::uint32_t width = std::max<std::uint32_t>(1, whole(frame.width - left - right));
    const std::uint32_t height = std::max<std::uint32_t>(1, whole(frame.height - top - bottom));
    constexpr std::uint32_t northWest = 1;
    constexpr std::uint32_t allFour = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
    const bool sent = sendToWindowManager(
        connection, window, "_NET_MOVERESIZE_WINDOW",
        {northWest | allFour | (fromUser << 12), std::uint32_t(std::int32_t(std::lround(frame.x))),
         std::uint32_t(std::int32_t(std::lround(frame.y))), width, height});
    connection.flush();
    co_return sent;
}

} // namespace tessarune
