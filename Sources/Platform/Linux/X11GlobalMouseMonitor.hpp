#pragma once

#include "Platform/GlobalMouseMonitor.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>

namespace tessarune {

class X11Connection;

// Global mouse monitors over XInput2 raw button and motion events on the root window: they arrive
// for every window without taking anything from it. Raw events carry no position or modifiers, so
// those are read once per event with a pointer query (motion is coalesced to one query per turn of
// the loop). Raw events are selected only while a monitor wants them.
// While a button grab of this program's connection holds the pointer (a mouse trigger held down),
// the server gives the connection no raw events: the grab's own motion and release, which carry
// their position and modifiers, stand in for them until the release.
class X11GlobalMouseMonitor final : public QObject, public GlobalMouseMonitor {
    Q_OBJECT
public:
    explicit X11GlobalMouseMonitor(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~X11GlobalMouseMonitor() override;

    Token add(unsigned mask, Handler handler) override;
    void remove(Token token) override;

private:
    void handleEvent(const xcb_generic_event_t* event);
    // The events of the connection's own pointer grab; true when the event was one.
    bool handleGrabEvent(const xcb_generic_event_t* event);
    void updateSelection();
    // Reads the position and modifiers, then delivers.
    void deliver(GlobalMouseEvent event);
    // Delivers an event that carries its position and modifiers.
    void deliverWith(const GlobalMouseEvent& event);
    bool wants(unsigned bit) const;
    void deliverPendingMotion();
    bool readPointer(GlobalMouseEvent& event);

    std::shared_ptr<X11Connection> m_connection;
    std::map<Token, std::pair<unsigned, Handler>> m_monitors;
    Token m_nextToken = 1;
    bool m_motionPending = false;
    // Set while a grab of the connection holds the pointer: the grab's last motion, delivered once
    // per turn of the loop.
    bool m_pointerGrabbed = false;
    std::optional<GlobalMouseEvent> m_grabMotion;
};

} // namespace tessarune
