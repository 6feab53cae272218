#pragma once

#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace tessarune::live {

// A window that notes the keysym of every key it is given, as the application in front reads it.
class KeysymWindow final : public QWidget {
public:
    struct Key {
        quint32 keysym;
        Qt::KeyboardModifiers modifiers;
        bool press;
    };
    std::vector<Key> keys;

    KeysymWindow() {
        setFocusPolicy(Qt::StrongFocus);
        resize(240, 120);
    }

    // The keypad's keys pressed (the keysyms from KP_Space to KP_Equal); Num Lock and modifiers left out.
    std::vector<Key> keypadPresses() const {
        std::vector<Key> found;
        std::copy_if(keys.begin(), keys.end(), std::back_inserter(found),
                     [](const Key& k) { return k.press && k.keysym >= 0xff80 && k.keysym <= 0xffbd; });
        return found;
    }
    bool released(quint32 keysym) const {
        return std::any_of(keys.begin(), keys.end(), [&](const Key& k) { return !k.press && k.keysym == keysym; });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back({event->nativeVirtualKey(), event->modifiers(), true}); }
    void keyReleaseEvent(QKeyEvent* event) override {
        keys.push_back({event->nativeVirtualKey(), event->modifiers(), false});
    }
};

// Whether the keyboard's Num Lock is on, as the server has it now.
inline bool numLockOn(xcb_connection_t* c, xcb_window_t root, std::uint16_t numLockMask) {
    auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const bool on = pointer != nullptr && (pointer->mask & numLockMask) != 0;
    std::free(pointer);
    return on;
}

} // namespace tessarune::live
