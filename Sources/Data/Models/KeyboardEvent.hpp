#pragma once

#include <QHashFunctions>

#include <cstdint>
#include <optional>

namespace tessarune {

// Modifier bits of a keyboard event, with the values of the macOS event flags that stored key
// combinations keep.
struct EventFlags {
    static constexpr uint64_t maskAlphaShift = 0x10000; // Caps Lock
    static constexpr uint64_t maskShift = 0x20000;
    static constexpr uint64_t maskControl = 0x40000;
    static constexpr uint64_t maskAlternate = 0x80000; // Option
    static constexpr uint64_t maskCommand = 0x100000;
};

// Where synthetic key events claim to come from. The posting service decides what a source means;
// events made without one use the posting service's default.
struct KeyEventSource {
    int32_t stateID = 0;

    friend bool operator==(const KeyEventSource&, const KeyEventSource&) = default;
};

// One synthetic key event, not yet posted: a macOS virtual key code, the event flags and the
// direction, with the source it was made from (absent: the posting service's default).
struct KeyboardEvent {
    uint16_t keyCode = 0;
    uint64_t flags = 0;
    bool keyDown = true;
    std::optional<KeyEventSource> source;

    friend bool operator==(const KeyboardEvent&, const KeyboardEvent&) = default;
};

inline size_t qHash(const KeyboardEvent& event, size_t seed = 0) noexcept {
    return qHashMulti(seed, event.keyCode, event.flags, event.keyDown, event.source.has_value(),
                      event.source ? event.source->stateID : 0);
}

} // namespace tessarune
