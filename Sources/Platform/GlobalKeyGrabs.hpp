#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

enum class KeyGrabEvent {
    press,
    repeat, // the key is still held
    release,
};

enum class KeyGrabRefusal {
    unavailable,            // no display, or the grab failed for another reason
    unsupportedCombination, // a key or modifier without a counterpart here
    alreadyGrabbed,         // another part of this program holds the combination
    grabbedByAnotherClient, // another application holds it
};

using KeyGrabId = std::uint64_t;

struct KeyGrabResult {
    KeyGrabId id = 0; // 0 when refused
    std::optional<KeyGrabRefusal> refusal;

    explicit operator bool() const { return !refusal; }
};

// Every global key combination the program listens to goes through this one table, so that two
// users of one combination never collide. Keys are macOS key codes with event-flag modifiers.
class GlobalKeyGrabs {
public:
    using Handler = std::function<void(KeyGrabEvent)>;

    virtual ~GlobalKeyGrabs() = default;

    // The grab ends with ungrab() or when `context` is destroyed; the handler runs on the main thread.
    virtual KeyGrabResult grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                               Handler handler) = 0;
    // Unknown ids are ignored.
    virtual void ungrab(KeyGrabId id) = 0;
    virtual bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const = 0;
};

} // namespace tessarune
