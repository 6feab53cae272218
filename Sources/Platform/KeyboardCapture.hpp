#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

// One key event while the whole keyboard is captured.
struct CapturedKey {
    bool pressed = true; // false: the key came up
    // The stored (macOS) key code of the physical key; none for a key outside the key table.
    std::optional<std::uint16_t> macKeyCode;
    // What the key types with no modifier held (Command-1 gives "1"); empty for keys that type nothing.
    QString characters;
    // Event-flag modifiers held at the event.
    std::uint64_t modifierFlags = 0;
};

struct KeyboardCaptureOptions {
    // Also take the combinations bound as triggers: they are reported here and no trigger's handler
    // hears them while the capture runs (a recorder records the ring's own hotkey).
    bool takeBoundTriggers = false;
};

// Takes every key of the keyboard while it runs, so that no other application sees them (the ring's
// selection keys and Escape). Key combinations the program has bound as triggers still reach their
// own handlers and are not reported here, unless the options take them too. Main thread only.
class KeyboardCapture {
public:
    using Handler = std::function<void(const CapturedKey&)>;

    virtual ~KeyboardCapture() = default;

    // False when the keyboard cannot be taken (another client holds it, no display); the refusal is
    // logged by the caller. Starting while running replaces the handler and the options.
    virtual bool start(Handler handler, KeyboardCaptureOptions options = {}) = 0;
    // Asks for the keyboard ahead of `start`, so that the answer is on its way while the caller does
    // other work; `start` then takes that answer instead of asking and waiting. `stop` withdraws a
    // request that no `start` took.
    virtual void prepare() {}
    // Gives the keyboard back (and withdraws a prepared request); safe when not running. A key pressed
    // while the capture ran is taken whole: while one is still down the keyboard stays taken, with
    // no handler, so that its repeats and release reach no application either; it goes back once
    // they are all up (or after a bound, so that it never stays taken for long).
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Whether the keyboard is still taken after stop() for such keys: keys posted now would come
    // back to this program instead of reaching the window in front.
    virtual bool isHoldingTakenKeys() const { return false; }
};

// Whether a key is down right now, read from the server's key state (not from events).
class KeyStateReader {
public:
    virtual ~KeyStateReader() = default;
    // False when it cannot tell (no display, a key outside the key table).
    virtual bool isKeyDown(std::uint16_t macKeyCode) = 0;
};

} // namespace tessarune
