#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tessarune {

class KeyboardCapture;
struct CapturedKey;

// The ring's selection keys while the panel is shown: the whole keyboard is taken, each key-down is
// offered to the owner, and nothing reaches the application in front. One object per showing; the
// owner stops it on every close. A handler that throws gives the keyboard back at once.
class RingKeyCaptureTap {
public:
    // Key code (stored numbering), characters ignoring modifiers but Shift; true: the key is used.
    using KeyDownHandler = std::function<bool(std::uint16_t keyCode, const QString& characters)>;
    using KeyUpHandler = std::function<void(std::uint16_t keyCode)>;

    explicit RingKeyCaptureTap(KeyboardCapture& keyboard);
    ~RingKeyCaptureTap();
    RingKeyCaptureTap(const RingKeyCaptureTap&) = delete;
    RingKeyCaptureTap& operator=(const RingKeyCaptureTap&) = delete;

    // False (and logged) when the keyboard cannot be taken: the ring then works by mouse and the
    // polled Escape key. `onKeyUp` (optional) hears key releases.
    bool start(KeyDownHandler onKeyDown, KeyUpHandler onKeyUp = {});
    // Safe when never started.
    void stop();
    bool isRunning() const { return m_running; }

private:
    void deliver(const CapturedKey& key);

    KeyboardCapture& m_keyboard;
    KeyDownHandler m_onKeyDown;
    KeyUpHandler m_onKeyUp;
    bool m_running = false;
    // Alive while the keyboard still delivers to this tap; a later start elsewhere drops it.
    std::weak_ptr<bool> m_claim;
};

// One Escape press handled once, whether the Escape poll or the key capture sees it first: each
// reports what it saw and handles the press only on the key's way down.
class EscapeKeyEdge {
public:
    // Key-down (a capture event, or the poll finding the key down): true when this is a new press.
    bool down() {
        const bool fresh = !m_down;
        m_down = true;
        return fresh;
    }
    // Key-up (a capture event, or the poll finding the key up).
    void up() { m_down = false; }
    void reset() { m_down = false; }

private:
    bool m_down = false;
};

} // namespace tessarune
