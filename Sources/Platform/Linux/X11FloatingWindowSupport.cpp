/*
 * Reports whether a compositing manager runs on the connection's screen, and sets the region where
 * a window takes pointer input. The constructor finds the selection that stands for the
 * compositor, subscribes to changes of its owner and then reads the present one; handleEvent keeps
 * the cached flag current from there. Both paths emit compositorRunningChanged only when the flag
 * flips. Input shapes do not depend on that flag, only on a connection and the SHAPE extension.
 */
#include "Platform/Linux/X11FloatingWindowSupport.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace tessarune {

X11FloatingWindowSupport::X11FloatingWindowSupport(std::shared_ptr<X11Connection> connection, QObject* parent)
    : FloatingWindowSupport(parent), m_connection(std::move(connection)) {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr) {
        return;
    }
    // xcb caches extension data and keeps ownership of it, so neither this reply nor the XFixes
    // one below is freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    m_hasShape = shape != nullptr && shape->present;
    // The screen number of the connection's root.
    int screenNumber = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), ++screenNumber) {
        if (it.data->root == m_connection->rootWindow()) {
            break;
        }
    }
    // The loop counts screens up to the matching root: a root on the second screen gives 1, hence
    // _NET_WM_CM_S1.
    m_selection = m_connection->atom("_NET_WM_CM_S" + QByteArray::number(screenNumber));
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes != nullptr && xfixes->present) {
        // XFixes expects each client to state its version before other requests. The answer itself
        // is not used, only freed.
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        m_xfixesEventBase = xfixes->first_event;
        // Our own window stands for the watcher; the root is fine for selection events.
        xcb_xfixes_select_selection_input(c, m_connection->rootWindow(), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        connect(m_connection.get(), &X11Connection::eventReceived, this, &X11FloatingWindowSupport::handleEvent,
                Qt::DirectConnection);
    }
    // Read after subscribing, so a change of owner in between is still reported by an event.
    // Without XFixes this is the only reading.
    readOwner();
}

void X11FloatingWindowSupport::readOwner() {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || m_selection == XCB_ATOM_NONE) {
        return;
    }
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    // A failed request counts as no compositor.
    const bool running = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    if (running != m_compositor) {
        m_compositor = running;
        emit compositorRunningChanged(running);
    }
}

void X11FloatingWindowSupport::handleEvent(const xcb_generic_event_t* event) {
    if (m_xfixesEventBase == 0 ||
        (event->response_type & 0x7f) != m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
        return;
    }
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection == m_selection) {
        // A destroyed owner window or a closed client comes with another subtype, and a selection
        // given up has no owner; both mean not running. One compositor replacing another directly
        // leaves the flag true and emits nothing.
        const bool running = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                             notify->owner != XCB_WINDOW_NONE;
        if (running != m_compositor) {
            m_compositor = running;
            emit compositorRunningChanged(running);
        }
    }
}

// False means nothing was sent. True means the request went out, not that the server accepted it,
// as it is unchecked. The handle is tested first because winId() would otherwise create the native
// window.
bool X11FloatingWindowSupport::setInputShape(QWindow* window, const QRegion& region) {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || !m_hasShape || window == nullptr || window->handle() == nullptr) {
        return false;
    }
    const double scale = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        // Whole device pixels covering the logical rectangle.
        const int left = int(std::floor(rect.left() * scale));
        const int top = int(std::floor(rect.top() * scale));
        // QRect::right() is the last pixel inside, hence the + 1. At scale 1.5, a rectangle with
        // left 1 and width 3 has right() 3 and becomes 1 to 6, five device pixels wide.
        const int right = int(std::ceil((rect.right() + 1) * scale));
        const int bottom = int(std::ceil((rect.bottom() + 1) * scale));
        rectangles.push_back({std::int16_t(left), std::int16_t(top), std::uint16_t(right - left),
                              std::uint16_t(bottom - top)});
    }
    // SET replaces the former input shape. An empty region sends no rectangles, which leaves the
    // window without any pointer input.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, std::uint32_t(rectangles.size()),
                         rectangles.data());
    m_connection->flush();
    return true;
}

} // namespace tessarune
