#pragma once

#include "Platform/FloatingWindowSupport.hpp"

#include <xcb/xcb.h>

#include <memory>

namespace tessarune {

class X11Connection;

// Compositor presence from the owner of the _NET_WM_CM_S<screen> selection, followed through XFixes
// selection notifications; input shapes through the SHAPE extension.
class X11FloatingWindowSupport final : public FloatingWindowSupport {
    Q_OBJECT
public:
    explicit X11FloatingWindowSupport(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);

    bool compositorRunning() const override { return m_compositor; }
    bool setInputShape(QWindow* window, const QRegion& region) override;

private:
    void handleEvent(const xcb_generic_event_t* event);
    void readOwner();

    std::shared_ptr<X11Connection> m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    std::uint8_t m_xfixesEventBase = 0;
    bool m_compositor = false;
    bool m_hasShape = false;
};

} // namespace tessarune
