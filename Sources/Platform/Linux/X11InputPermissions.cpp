#include "Platform/Linux/X11InputPermissions.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <QtGlobal>

#include <cstdlib>

namespace tessarune {

namespace {

// On a Wayland session the X server is XWayland: keys posted or grabbed there reach only the X
// clients, so neither counts as granted.
bool onWaylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

X11InputPermissions::X11InputPermissions(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool X11InputPermissions::canPostEvents() {
    if (!m_connection || !m_connection->isAvailable() || onWaylandSession()) {
        return false;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection->xcb(), &xcb_test_id);
    return xtest != nullptr && xtest->present != 0;
}

bool X11InputPermissions::canListen() {
    if (!m_connection || !m_connection->isAvailable() || onWaylandSession()) {
        return false;
    }
    xcb_connection_t* c = m_connection->xcb();
    if (!m_connection->hasXInput2()) {
        return false;
    }
    // A passive grab of a keycode no key uses, with every modifier: refused only when grabs do not
    // work at all (another client holding this very combination still shows that they do).
    const xcb_keycode_t probeKey = xcb_get_setup(c)->max_keycode;
    const auto everyModifier = static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
                                                          | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5);
    const auto grabError = m_connection->check(
        xcb_grab_key_checked(c, 0, m_connection->rootWindow(), everyModifier, probeKey, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC),
        "GrabKey (probe)");
    if (!grabError) {
        xcb_ungrab_key(c, probeKey, m_connection->rootWindow(), everyModifier);
        m_connection->flush();
        return true;
    }
    return grabError->code == X11Error::badAccess;
}

} // namespace tessarune
