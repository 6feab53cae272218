#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tessarune {

class KeyboardCapture;
struct CapturedKey;

// The keyboard grab a key recorder holds while it records: every key of the desktop comes here first,
// the combinations bound as triggers included, and none reaches another application or the program's
// own triggers. Key-downs and modifier changes (presses and releases, with the state after the event)
// are handed to the callback; other key-ups are dropped. One instance per recording; the owner stops it
// before letting it go (the destructor stops it too); a tap whose keyboard has been started by anyone
// else since (another tap, the ring) gives back nothing. Main thread only.
class RecordingEventTap {
public:
    struct Event {
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0; // as the event carries them, not masked
        bool isFlagsChanged = false;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // True: the event is used. A grab passes nothing on either way.
    using Callback = std::function<bool(const Event&)>;

    explicit RecordingEventTap(KeyboardCapture& keyboard);
    ~RecordingEventTap();
    RecordingEventTap(const RecordingEventTap&) = delete;
    RecordingEventTap& operator=(const RecordingEventTap&) = delete;

    // False (logged, callback dropped) when the keyboard cannot be taken. A second start replaces the
    // callback and keeps the one grab.
    bool start(Callback onEvent);
    // Gives the keyboard back; safe at any time, also twice or after a failed start.
    void stop();
    bool isRunning() const { return m_running; }

    // Shift, Control, Option, Command (left and right), Caps Lock and Function: their presses and
    // releases are modifier changes.
    static bool isModifierKey(std::uint16_t keyCode);

private:
    void deliver(const CapturedKey& key);

    KeyboardCapture& m_keyboard;
    Callback m_onEvent;
    bool m_running = false;
    std::weak_ptr<void> m_claim; // expires when the keyboard drops this tap's handler

};

} // namespace tessarune
