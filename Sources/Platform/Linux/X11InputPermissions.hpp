#pragma once

#include "Platform/InputPermissions.hpp"

#include <memory>

namespace tessarune {

class X11Connection;

// Posting needs the XTest extension; listening needs XInput 2 and working key grabs on the root
// window. Without an X display, and on a Wayland session (XWayland), neither is granted.
class X11InputPermissions final : public InputPermissions {
public:
    explicit X11InputPermissions(std::shared_ptr<X11Connection> connection);

    bool canPostEvents() override;
    bool canListen() override;

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
