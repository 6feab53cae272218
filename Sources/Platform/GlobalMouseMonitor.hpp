#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

// One mouse event seen anywhere on the desktop, whichever window it went to. Monitors only observe:
// the event still reaches the window under the pointer.
struct GlobalMouseEvent {
    enum class Kind { down, up, moved };

    Kind kind = Kind::down;
    // In the stored numbering (0 left, 1 right, 2 middle, 3 back, 4 forward, ...); none for motion.
    std::optional<std::int64_t> button;
    // Desktop coordinates in device pixels, origin top left (as X reports them).
    QPoint globalPosition;
    // Event-flag modifiers held at the event (Command, Shift, Option, Control).
    std::uint64_t modifierFlags = 0;
};

// Global mouse monitors: each handler runs on the main thread for the kinds it asked for. Selecting
// the events costs nothing until the first monitor is added, and stops with the last removal.
class GlobalMouseMonitor {
public:
    enum Mask : unsigned {
        leftDown = 1u << 0,
        rightDown = 1u << 1,
        otherDown = 1u << 2,
        leftUp = 1u << 3,
        rightUp = 1u << 4,
        otherUp = 1u << 5,
        moved = 1u << 6,
        anyDown = leftDown | rightDown | otherDown,
        anyUp = leftUp | rightUp | otherUp,
    };
    using Token = std::uint64_t;
    using Handler = std::function<void(const GlobalMouseEvent&)>;

    virtual ~GlobalMouseMonitor() = default;

    // 0 when no monitor can be installed (no display, no XInput2); the caller works without it.
    virtual Token add(unsigned mask, Handler handler) = 0;
    // Unknown tokens and 0 are ignored. A handler may remove its own or another monitor.
    virtual void remove(Token token) = 0;

    // Which mask bit an event of this kind and button answers to.
    static unsigned maskOf(const GlobalMouseEvent& event) {
        if (event.kind == GlobalMouseEvent::Kind::moved) {
            return moved;
        }
        const bool down = event.kind == GlobalMouseEvent::Kind::down;
        switch (event.button.value_or(2)) {
        case 0:
            return down ? leftDown : leftUp;
        case 1:
            return down ? rightDown : rightUp;
        default:
            return down ? otherDown : otherUp;
        }
    }
};

} // namespace tessarune
