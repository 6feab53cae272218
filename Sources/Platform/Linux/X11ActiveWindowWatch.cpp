/*
 * Turns property changes on the root window into activeWindowChanged(). The constructor selects
 * those changes on the shared connection and listens to its events, which handleEvent() filters by
 * window and atom. Without a usable connection nothing is selected, and isWatching() stays false.
 */
#include "Platform/Linux/X11ActiveWindowWatch.hpp"

#include "Platform/Linux/X11Connection.hpp"

#include <cstdlib>

namespace tessarune {

X11ActiveWindowWatch::X11ActiveWindowWatch(std::shared_ptr<X11Connection> connection, QObject* parent)
    : ActiveWindowWatch(parent), m_connection(std::move(connection)) {
    if (!m_connection || !m_connection->isAvailable()) {
        return;
    }
    m_activeAtom = m_connection->atom("_NET_ACTIVE_WINDOW");
    xcb_connection_t* c = m_connection->xcb();
    // One event mask per client and window: add to what this connection selects already.
    xcb_generic_error_t* error = nullptr;
    auto* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_connection->rootWindow()), &error);
    m_connection->takeError(error, "GetWindowAttributes(root)");
    // Changing the mask replaces it whole: without your_event_mask, whatever else this connection
    // selected on the root would fall silent.
    const std::uint32_t mask = (attributes != nullptr ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, m_connection->rootWindow(), XCB_CW_EVENT_MASK, &mask);
    m_connection->flush();
    // Direct, because the connection frees the event as soon as its signal returns.
    connect(m_connection.get(), &X11Connection::eventReceived, this, &X11ActiveWindowWatch::handleEvent,
            Qt::DirectConnection);
}

bool X11ActiveWindowWatch::isWatching() const {
    return m_connection && m_connection->isAvailable() && m_activeAtom != XCB_ATOM_NONE;
}

void X11ActiveWindowWatch::handleEvent(const xcb_generic_event_t* event) {
    // The top bit only marks events sent by another client.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return;
    }
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (property->window == m_connection->rootWindow() && property->atom == m_activeAtom) {
        emit activeWindowChanged();
    }
}

} // namespace tessarune
