#pragma once

#include "Platform/KeyEventPoster.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessarune {

class KeyboardHolder;
class X11Connection;

// Posts through XTest. Modifier keys that are down (xcb_query_keymap) are released first, the
// combination's modifiers pressed, the key pressed and released, the combination's modifiers
// released and the held ones pressed again, so the target sees exactly the combination. A digit or
// the point of the keypad is posted with Num Lock on, turned on for it and off again when it was off,
// so that the keypad types its number as the stored key code means.
// The modifiers pressed again are held by XTest's own device: when the person lets go of such a key
// (an XInput2 raw release from any other device) it is released on XTest's device too, so none stays
// logically down.
// While this program holds the whole keyboard (the ring's capture, on the same connection), X would
// hand the posted keys back to it: the holder gives the keyboard back around them.
class XTestKeyEventPoster final : public QObject, public KeyEventPoster {
    Q_OBJECT
public:
    explicit XTestKeyEventPoster(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~XTestKeyEventPoster() override;

    bool post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) override;

    // Who may hold the whole keyboard on this poster's connection.
    void setKeyboardHolder(std::weak_ptr<KeyboardHolder> holder) { m_keyboardHolder = std::move(holder); }

    // The modifier keys pressed again after a post and not yet let go by the person.
    const std::vector<xcb_keycode_t>& pressedAgain() const { return m_pressedAgain; }

private:
    bool setUpWatch();
    void watchReleases(bool on);
    void handleEvent(const xcb_generic_event_t* event);

    std::shared_ptr<X11Connection> m_connection;
    std::vector<xcb_keycode_t> m_pressedAgain;
    std::weak_ptr<KeyboardHolder> m_keyboardHolder;
    std::optional<bool> m_canWatch; // decided on the first post
    std::uint8_t m_xinputOpcode = 0;
    std::uint16_t m_xtestKeyboard = 0; // the device our fake key events come from
    bool m_watching = false;
};

} // namespace tessarune
