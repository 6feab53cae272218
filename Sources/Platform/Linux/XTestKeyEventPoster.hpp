#pragma once

#include "Platform/KeyEventPoster.hpp"

#include <memory>

namespace tessarune {

class X11Connection;

// Posts through XTest. Modifier keys that are down (xcb_query_keymap) are released first, the
// combination's modifiers pressed, the key pressed and released, the combination's modifiers
// released and the held ones pressed again, so the target sees exactly the combination.
class XTestKeyEventPoster final : public KeyEventPoster {
public:
    explicit XTestKeyEventPoster(std::shared_ptr<X11Connection> connection);

    bool post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) override;

private:
    std::shared_ptr<X11Connection> m_connection;
};

} // namespace tessarune
