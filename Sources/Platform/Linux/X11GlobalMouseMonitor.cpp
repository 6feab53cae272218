/*
 * Hands global button and motion events to registered handlers, drawing on two sources. Each event
 * goes first to handleGrabEvent, which follows the connection's own pointer grab and builds events
 * from the position and state they carry. Outside a grab, raw XInput2 events go through deliver,
 * which must ask the server for the position and modifiers. Both paths meet in deliverWith, which
 * picks handlers by their mask. Motion from either source waits for a zero timer, so a burst
 * reaches the handlers as one event.
 */
#include "Platform/Linux/X11GlobalMouseMonitor.hpp"

#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"
#include "Platform/MouseButtonMap.hpp"

#include <QTimer>

#include <xcb/xinput.h>

#include <algorithm>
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
    // The connection is shared and may outlive this object, whose address is the key of the
    // selection, so its bits are withdrawn here.
    m_connection->setRootRawEventMask(this, 0);
}

// Returns 0 when nothing was registered; real tokens start at 1. hasXInput2() must come before
// updateSelection(), since it announces the client's version to the server.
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

// Selects the union of what the monitors want: one asking for anyDown and another for moved give
// raw presses and raw motion, but no releases. With no monitor left the mask is 0.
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

bool X11GlobalMouseMonitor::handleGrabEvent(const xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing
    // types.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_BUTTON_PRESS && type != XCB_BUTTON_RELEASE && type != XCB_MOTION_NOTIFY) {
        return false;
    }
    // Button, release and motion events share their layout.
    const auto* pointer = reinterpret_cast<const xcb_button_press_event_t*>(event);
    if (pointer->event != m_connection->rootWindow()) {
        return true; // another window's, not a grab's
    }
    GlobalMouseEvent mouse;
    mouse.globalPosition = QPoint(pointer->root_x, pointer->root_y);
    mouse.modifierFlags = ModifierMap::flagsFromXMask(pointer->state);
    switch (type) {
    case XCB_BUTTON_PRESS:
        // The press that starts the grab came as a raw event before it began; a further button
        // pressed during the grab comes only here.
        if (std::exchange(m_pointerGrabbed, true)) {
            // Details that map to no button give an empty result and are not reported, though the
            // grab is still followed.
            if (const auto button = MouseButtonMap::macButton(pointer->detail)) {
                mouse.kind = GlobalMouseEvent::Kind::down;
                mouse.button = button;
                deliverWith(mouse);
            }
        }
        break;
    case XCB_MOTION_NOTIFY:
        if (!m_pointerGrabbed) {
            break;
        }
        mouse.kind = GlobalMouseEvent::Kind::moved;
        // An empty m_grabMotion means no timer is waiting. Later motions of the same turn only
        // overwrite the stored event, so the handlers see the newest position.
        if (!m_grabMotion) {
            QTimer::singleShot(0, this, [this] {
                // Emptied before delivery, so a motion that arrives while the handlers run starts
                // a new timer.
                if (const std::optional<GlobalMouseEvent> motion = std::exchange(m_grabMotion, std::nullopt)) {
                    deliverWith(*motion);
                }
            });
        }
        m_grabMotion = mouse;
        break;
    case XCB_BUTTON_RELEASE: {
        if (!m_pointerGrabbed) {
            break;
        }
        // The grab ends with the release of its last button.
        const std::uint16_t buttonsDown = pointer->state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3
                                                            | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5);
        // The state of a release event still includes the button being released, so its bit is
        // taken out. With buttons 1 and 3 down, releasing 3 gives state 0x500 and released 0x400;
        // 0x100 remains and the grab goes on. Releasing 1 then leaves 0 and ends it. Buttons above
        // 5 have no state bit, so they remove nothing.
        const std::uint16_t released = pointer->detail >= 1 && pointer->detail <= 5 ? XCB_BUTTON_MASK_1 << (pointer->detail - 1) : 0;
        m_pointerGrabbed = (buttonsDown & ~released) != 0;
        if (const auto button = MouseButtonMap::macButton(pointer->detail)) {
            mouse.kind = GlobalMouseEvent::Kind::up;
            mouse.button = button;
            deliverWith(mouse);
        }
        break;
    }
    default:
        break;
    }
    return true;
}

void X11GlobalMouseMonitor::handleEvent(const xcb_generic_event_t* event) {
    // The grab is followed whether or not anyone listens yet: the ring's monitors start after the
    // press that opens it.
    if (handleGrabEvent(event) || m_monitors.empty() || (event->response_type & 0x7f) != XCB_GE_GENERIC) {
        return;
    }
    // A server that sends raw events during the grab as well must not report them twice.
    if (m_pointerGrabbed) {
        return;
    }
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    // Generic events are shared by all extensions, so event_type means something only once the
    // extension's opcode matches.
    if (generic->extension != m_connection->xinputOpcode()) {
        return;
    }
    switch (generic->event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        // Raw press and release events share one layout, so one cast serves both.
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
    // Cleared first, so raw motion that arrives during delivery schedules another turn. The event
    // reports where the pointer is now, not where it was when the motion came in.
    m_motionPending = false;
    GlobalMouseEvent mouse;
    mouse.kind = GlobalMouseEvent::Kind::moved;
    deliver(mouse);
}

// Waits for a round trip to the server. On failure it returns false and leaves the event
// untouched; takeError logs and frees the error, if there is one.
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
    // Checking for a listener first saves the round trip when no monitor wants this kind of event.
    // An event whose position cannot be read is dropped.
    if (!wants(maskOf(event)) || !readPointer(event)) {
        return;
    }
    deliverWith(event);
}

bool X11GlobalMouseMonitor::wants(unsigned bit) const {
    return std::any_of(m_monitors.begin(), m_monitors.end(),
                       [bit](const auto& monitor) { return (monitor.second.first & bit) != 0; });
}

void X11GlobalMouseMonitor::deliverWith(const GlobalMouseEvent& event) {
    const unsigned bit = maskOf(event);
    // Tokens are collected before any handler runs, since a handler may change the map. A monitor
    // added meanwhile does not get this event. Tokens only grow and the map is sorted, so handlers
    // run in the order they were added.
    std::vector<Token> wanting;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.first & bit) {
            wanting.push_back(token);
        }
    }
    // A handler may remove monitors: look each one up again before calling it.
    for (const Token token : wanting) {
        const auto found = m_monitors.find(token);
        if (found != m_monitors.end()) {
            // Called through a copy, because a handler that removes its own monitor destroys the
            // stored function while it is still running.
            const auto handler = found->second.second;
            handler(event);
        }
    }
}

} // namespace tessarune
