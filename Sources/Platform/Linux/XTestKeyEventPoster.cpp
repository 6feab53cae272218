#include "Platform/Linux/XTestKeyEventPoster.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"

#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace tessarune {

XTestKeyEventPoster::XTestKeyEventPoster(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool XTestKeyEventPoster::post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) {
    if (!m_connection || !m_connection->isAvailable()) {
        return false;
    }
    xcb_connection_t* c = m_connection->xcb();
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (xtest == nullptr || xtest->present == 0) {
        return false;
    }
    const auto key = KeyCodeMap::xKeycode(macKeyCode);
    if (!key) {
        return false;
    }
    // The combination's modifiers, each through its left key, in the order a person presses them.
    std::vector<xcb_keycode_t> comboModifiers;
    for (std::uint64_t flag : {EventFlags::maskCommand, EventFlags::maskControl, EventFlags::maskAlternate,
                               EventFlags::maskShift}) {
        if ((modifierFlags & flag) == 0) {
            continue;
        }
        const auto keys = ModifierMap::keysOf(flag);
        const auto keycode = keys ? KeyCodeMap::xKeycode(keys->left) : std::nullopt;
        if (!keycode) {
            return false;
        }
        comboModifiers.push_back(*keycode);
    }

    // Modifier keys down now, Lock and NumLock left alone (letting go of them would toggle them).
    std::vector<xcb_keycode_t> held;
    xcb_generic_error_t* error = nullptr;
    auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), &error);
    m_connection->takeError(error, "QueryKeymap");
    if (keymap == nullptr) {
        return false;
    }
    const std::uint16_t numLock = m_connection->numLockMask();
    const auto modifierKeys = m_connection->modifierKeycodes();
    for (size_t modifier = 0; modifier < modifierKeys.size(); ++modifier) {
        const auto bit = static_cast<std::uint16_t>(1u << modifier);
        if (bit == XCB_MOD_MASK_LOCK || (bit & numLock) != 0) {
            continue;
        }
        for (xcb_keycode_t keycode : modifierKeys[modifier]) {
            const bool down = (keymap->keys[keycode / 8] & (1u << (keycode % 8))) != 0;
            if (down && std::find(held.begin(), held.end(), keycode) == held.end()) {
                held.push_back(keycode);
            }
        }
    }
    std::free(keymap);

    std::vector<xcb_void_cookie_t> cookies;
    auto send = [&](std::uint8_t type, xcb_keycode_t keycode) {
        cookies.push_back(xcb_test_fake_input_checked(c, type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0));
    };
    // XTest can only let go of keys that its own device holds, so a key held on another keyboard is
    // pressed (a no-op for the key state) before it is released: that clears it either way.
    for (xcb_keycode_t keycode : held) {
        send(XCB_KEY_PRESS, keycode);
        send(XCB_KEY_RELEASE, keycode);
    }
    for (xcb_keycode_t keycode : comboModifiers) {
        send(XCB_KEY_RELEASE, keycode); // clears a press XTest's device may still remember
        send(XCB_KEY_PRESS, keycode);
    }
    send(XCB_KEY_PRESS, *key);
    send(XCB_KEY_RELEASE, *key);
    for (auto keycode = comboModifiers.rbegin(); keycode != comboModifiers.rend(); ++keycode) {
        send(XCB_KEY_RELEASE, *keycode);
    }
    for (xcb_keycode_t keycode : held) {
        send(XCB_KEY_PRESS, keycode);
    }
    bool posted = true;
    for (xcb_void_cookie_t cookie : cookies) {
        if (m_connection->check(cookie, "XTestFakeInput")) {
            posted = false;
        }
    }
    return posted;
}

} // namespace tessarune
