#include "Platform/Linux/X11GlobalMouseMonitor.hpp"

#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"
#include "Platform/MouseButtonMap.hpp"

#include <QTimer>

#include <xcb/xinput.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace tessarune {

X11GlobalMouseMonitor::X11GlobalMouseMonitor(std::shared_ptr<X11Connection> connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    connect(m_connection.get(), &X11Connection::eventReceived, this, &X11GlobalMouseMonitor::handleEvent,
            Qt::DirectConnection);
}

X11GlobalMouseMonitor::~X11GlobalMouseMonitor() {
    m_monitors.clear();
    m_connection->setRootRawEventMask(this, 0);
}

GlobalMouseMonitor::Token X11GlobalMouseMonitor::add(unsigned mask, Handler handler) {
    if (mask == 0 || !handler || !m_connection->hasXInput2()) {
        return 0;
    }
    const Token token = m_nextToken++;
    m_monitors.emplace(token, std::make_pair(mask, std::move(handler)));
    updateSelection();
    return token;
}

void X11GlobalMouseMonitor::remove(Token token) {
    if (m_monitors.erase(token) > 0) {
        updateSelection();
    }
}

void X11GlobalMouseMonitor::updateSelection() {
    unsigned wanted = 0;
    for (const auto& [token, monitor] : m_monitors) {
        wanted |= monitor.first;
    }
    std::uint32_t raw = 0;
    if (wanted & anyDown) {
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    }
    if (wanted & anyUp) {
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    }
    if (wanted & moved) {
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    }
    m_connection->setRootRawEventMask(this, raw);
}

void X11GlobalMouseMonitor::handleEvent(const xcb_generic_event_t* event) {
    if (m_monitors.empty() || (event->response_type & 0x7f) != XCB_GE_GENERIC) {
        return;
    }
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_connection->xinputOpcode()) {
        return;
    }
    switch (generic->event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        // The wheel (4-7) is not a button here.
        const auto button = MouseButtonMap::macButton(raw->detail);
        if (!button) {
            return;
        }
        GlobalMouseEvent mouse;
        mouse.kind = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS ? GlobalMouseEvent::Kind::down
                                                                       : GlobalMouseEvent::Kind::up;
        mouse.button = button;
        deliver(mouse);
        break;
    }
    case XCB_INPUT_RAW_MOTION:
        // Raw motion comes at the device's rate: read the pointer once per turn of the loop.
        if (!m_motionPending) {
            m_motionPending = true;
            QTimer::singleShot(0, this, &X11GlobalMouseMonitor::deliverPendingMotion);
        }
        break;
    default:
        break;
    }
}

void X11GlobalMouseMonitor::deliverPendingMotion() {
    m_motionPending = false;
    GlobalMouseEvent mouse;
    mouse.kind = GlobalMouseEvent::Kind::moved;
    deliver(mouse);
}

bool X11GlobalMouseMonitor::readPointer(GlobalMouseEvent& event) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_pointer_reply(m_connection->xcb(),
                                          xcb_query_pointer(m_connection->xcb(), m_connection->rootWindow()), &error);
    m_connection->takeError(error, "QueryPointer");
    if (reply == nullptr) {
        return false;
    }
    event.globalPosition = QPoint(reply->root_x, reply->root_y);
    event.modifierFlags = ModifierMap::flagsFromXMask(reply->mask);
    std::free(reply);
    return true;
}

void X11GlobalMouseMonitor::deliver(GlobalMouseEvent event) {
    const unsigned bit = maskOf(event);
    std::vector<Token> wanting;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.first & bit) {
            wanting.push_back(token);
        }
    }
    if (wanting.empty() || !readPointer(event)) {
        return;
    }
    // A handler may remove monitors: look each one up again before calling it.
    for (const Token token : wanting) {
        const auto found = m_monitors.find(token);
        if (found != m_monitors.end()) {
            const auto handler = found->second.second;
            handler(event);
        }
    }
}

} // namespace tessarune
