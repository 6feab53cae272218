#pragma once

#include "Platform/GlobalMouseMonitor.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <map>
#include <memory>

namespace tessarune {

class X11Connection;

// Global mouse monitors over XInput2 raw button and motion events on the root window: they arrive
// for every window without taking anything from it. Raw events carry no position or modifiers, so
// those are read once per event with a pointer query (motion is coalesced to one query per turn of
// the loop). Raw events are selected only while a monitor wants them.
class X11GlobalMouseMonitor final : public QObject, public GlobalMouseMonitor {
    Q_OBJECT
public:
    explicit X11GlobalMouseMonitor(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~X11GlobalMouseMonitor() override;

    Token add(unsigned mask, Handler handler) override;
    void remove(Token token) override;

private:
    void handleEvent(const xcb_generic_event_t* event);
    void updateSelection();
    void deliver(GlobalMouseEvent event);
    void deliverPendingMotion();
    bool readPointer(GlobalMouseEvent& event);

    std::shared_ptr<X11Connection> m_connection;
    std::map<Token, std::pair<unsigned, Handler>> m_monitors;
    Token m_nextToken = 1;
    bool m_motionPending = false;
};

} // namespace tessarune
