#pragma once

#include "Platform/ActiveWindowWatch.hpp"

#include <xcb/xcb.h>

#include <memory>

namespace tessarune {

class X11Connection;

// Watches _NET_ACTIVE_WINDOW on the root window: the window manager rewrites it at every change of
// the active window, and the property change arrives in order with the key and button events, so
// that a reader told of it sees the window in front of any later event.
class X11ActiveWindowWatch final : public ActiveWindowWatch {
public:
    explicit X11ActiveWindowWatch(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);

    bool isWatching() const override;

private:
    void handleEvent(const xcb_generic_event_t* event);

    std::shared_ptr<X11Connection> m_connection;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
};

} // namespace tessarune
