#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

namespace tessarune {

// Lets the onboarding's hotkey practice see its combination although the program's own global grab
// takes that key before any window does. While a practice holds the gate open, the trigger path
// offers every grabbed press here first; a press of the practised combination goes to the practice
// and is consumed (the ring does not open). Main thread only.
class HotkeyPracticeGate : public QObject {
    Q_OBJECT
public:
    // Receives a consumed press: macOS key code and event flags.
    using Handler = std::function<void(std::uint16_t keyCode, std::uint64_t flags)>;

    explicit HotkeyPracticeGate(QObject* parent = nullptr);

    // Opens the gate for the exact combination; `owner` stands for the practice: the gate closes by
    // itself when it is destroyed. Opening again replaces the previous practice.
    void open(QObject* owner, std::uint16_t keyCode, std::uint64_t modifiers, Handler handler);
    // Closes the gate when `owner` holds it; any other owner changes nothing.
    void close(const QObject* owner);
    bool isOpen() const;

    // Asked by the trigger path before it acts on a grabbed key press. True when the press was the
    // practised combination (every modifier bit equal, Caps Lock included) and went to the practice:
    // the caller must then do nothing more with it.
    bool offer(std::uint16_t keyCode, std::uint64_t flags);

private:
    QObject* m_owner = nullptr;
    QMetaObject::Connection m_ownerGone;
    std::uint16_t m_keyCode = 0;
    std::uint64_t m_modifiers = 0;
    Handler m_handler;
};

} // namespace tessarune
