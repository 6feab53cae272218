#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace tessarune {

// Lets the onboarding's hotkey practice see its combination although the program's own global grab
// takes that key before any window does. While a practice holds the gate open, the trigger path
// shows it every grabbed press; a press of the practised combination counts for the practice, and
// the ring opens as it would, so the user sees what the combination does. Main thread only.
class HotkeyPracticeGate : public QObject {
    Q_OBJECT
public:
    // Receives the practised press: macOS key code and event flags.
    using Handler = std::function<void(std::uint16_t keyCode, std::uint64_t flags)>;

    explicit HotkeyPracticeGate(QObject* parent = nullptr);

    // Opens the gate for the exact combination; `owner` stands for the practice: the gate closes by
    // itself when it is destroyed. Opening again replaces the previous practice.
    void open(QObject* owner, std::uint16_t keyCode, std::uint64_t modifiers, Handler handler);
    // Closes the gate when `owner` holds it; any other owner changes nothing.
    void close(const QObject* owner);
    bool isOpen() const;

    // Told by the trigger path of a grabbed key press before it opens the ring. True when the press
    // was the practised combination (every modifier bit equal, Caps Lock included) and went to the
    // practice; the caller goes on as for any press.
    bool notice(std::uint16_t keyCode, std::uint64_t flags);

private:
    QObject* m_owner = nullptr;
    QMetaObject::Connection m_ownerGone;
    std::uint16_t m_keyCode = 0;
    std::uint64_t m_modifiers = 0;
    Handler m_handler;
};

} // namespace tessarune
