#include "Platform/Linux/XTestKeyEventPoster.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Data/Models/KeyboardEvent.hpp"
#include "Platform/Linux/KeyboardHolder.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <vector>

namespace tessarune {

namespace {

const Logger& postLog() {
    static const Logger logger = AppLog::make(QStringLiteral("keypost"));
    return logger;
}

} // namespace

XTestKeyEventPoster::XTestKeyEventPoster(std::shared_ptr<X11Connection> connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    if (m_connection) {
        connect(m_connection.get(), &X11Connection::eventReceived, this, &XTestKeyEventPoster::handleEvent);
    }
}

bool XTestKeyEventPoster::setUpWatch() {
    xcb_connection_t* c = m_connection->xcb();
    if (!m_connection->hasXInput2()) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    // Our fake keys come from the XTest keyboard of the master keyboard paired with our pointer.
    auto* pointer = xcb_input_xi_get_client_pointer_reply(c, xcb_input_xi_get_client_pointer(c, XCB_WINDOW_NONE),
                                                          &error);
    m_connection->takeError(error, "XIGetClientPointer");
    const xcb_input_device_id_t pointerId = pointer != nullptr ? pointer->deviceid : 0;
    std::free(pointer);
    auto* devices = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), &error);
    m_connection->takeError(error, "XIQueryDevice");
    if (devices == nullptr || pointerId == 0) {
        std::free(devices);
        return false;
    }
    struct Device {
        xcb_input_device_id_t id;
        std::uint16_t type;
        xcb_input_device_id_t attachment;
        QByteArray name;
    };
    std::vector<Device> all;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem > 0; xcb_input_xi_device_info_next(&it)) {
        all.push_back({it.data->deviceid, it.data->type, it.data->attachment,
                       QByteArray(xcb_input_xi_device_info_name(it.data), xcb_input_xi_device_info_name_length(it.data))});
    }
    std::free(devices);
    std::optional<Device> keyboard;
    for (const Device& device : all) {
        if (device.id == pointerId) {
            for (const Device& paired : all) {
                if (paired.id == device.attachment && paired.type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) {
                    keyboard = paired;
                }
            }
        }
    }
    if (!keyboard || !keyboard->name.endsWith(" keyboard")) {
        return false;
    }
    // The server names it after its master: "Virtual core keyboard" has "Virtual core XTEST keyboard".
    const QByteArray xtestName = keyboard->name.chopped(int(sizeof(" keyboard") - 1)) + " XTEST keyboard";
    for (const Device& device : all) {
        if (device.type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && device.attachment == keyboard->id &&
            device.name == xtestName) {
            m_xtestKeyboard = device.id;
            m_xinputOpcode = m_connection->xinputOpcode();
            return m_xinputOpcode != 0;
        }
    }
    return false;
}

XTestKeyEventPoster::~XTestKeyEventPoster() {
    watchReleases(false);
}

void XTestKeyEventPoster::watchReleases(bool on) {
    if (on == m_watching || !m_connection->isAvailable()) {
        return;
    }
    m_connection->setRootRawEventMask(this, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u);
    m_watching = on;
}

void XTestKeyEventPoster::handleEvent(const xcb_generic_event_t* event) {
    if (m_pressedAgain.empty() || m_xinputOpcode == 0 || (event->response_type & 0x7f) != XCB_GE_GENERIC) {
        return;
    }
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_KEY_RELEASE) {
        return;
    }
    const auto* release = reinterpret_cast<const xcb_input_raw_key_release_event_t*>(event);
    if (release->sourceid == m_xtestKeyboard) {
        return; // our own posting, or another program's XTest
    }
    const auto keycode = static_cast<xcb_keycode_t>(release->detail);
    const auto found = std::find(m_pressedAgain.begin(), m_pressedAgain.end(), keycode);
    if (found == m_pressedAgain.end()) {
        return;
    }
    m_pressedAgain.erase(found);
    xcb_test_fake_input(m_connection->xcb(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    if (m_pressedAgain.empty()) {
        watchReleases(false);
    }
    m_connection->flush();
}

bool XTestKeyEventPoster::post(std::uint16_t macKeyCode, std::uint64_t modifierFlags) {
    if (!m_connection || !m_connection->isAvailable()) {
        return false;
    }
    xcb_connection_t* c = m_connection->xcb();
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (xtest == nullptr || xtest->present == 0) {
        return false;
    }
    const auto key = KeyCodeMap::postedXKeycode(macKeyCode);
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

    if (!m_canWatch) {
        m_canWatch = setUpWatch();
        if (!*m_canWatch) {
            postLog().warning(QStringLiteral("No XInput2 key releases: a modifier held while posting may stay down"));
        }
    }
    // Listen before reading the keys that are down, so that no release after the reading is missed.
    if (*m_canWatch) {
        watchReleases(true);
    }

    // Modifier keys down now, Lock and NumLock left alone (letting go of them would toggle them).
    std::vector<xcb_keycode_t> held;
    const std::uint16_t numLock = m_connection->numLockMask();
    const bool keypadNumber = numLock != 0 && KeyCodeMap::isKeypadNumber(macKeyCode);
    const xcb_query_keymap_cookie_t keymapAsked = xcb_query_keymap(c);
    const auto pointerAsked = keypadNumber ? std::optional(xcb_query_pointer(c, m_connection->rootWindow())) : std::nullopt;
    xcb_generic_error_t* error = nullptr;
    auto* keymap = xcb_query_keymap_reply(c, keymapAsked, &error);
    m_connection->takeError(error, "QueryKeymap");
    // The keypad gives its numbers only with Num Lock on: it is turned on for the key and off again
    // after, while no Shift is down (Shift with Num Lock switches the keypad to moving the pointer).
    std::optional<xcb_keycode_t> numLockKey;
    if (pointerAsked) {
        auto* pointer = xcb_query_pointer_reply(c, *pointerAsked, &error);
        m_connection->takeError(error, "QueryPointer");
        const auto& numLockKeys = m_connection->modifierKeycodes()[std::countr_zero(numLock)];
        if (pointer != nullptr && (pointer->mask & numLock) == 0 && !numLockKeys.empty()) {
            numLockKey = numLockKeys.front();
        }
        std::free(pointer);
    }
    if (keymap == nullptr) {
        return false;
    }
    const auto& modifierKeys = m_connection->modifierKeycodes();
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
    // Given back and taken again in one batch of requests, so that the keyboard is free only while
    // the server handles these keys.
    const std::shared_ptr<KeyboardHolder> holder = m_keyboardHolder.lock();
    const bool handedBack = holder && holder->giveBackForPost();
    // XTest can only let go of keys that its own device holds, so a key held on another keyboard is
    // pressed (a no-op for the key state) before it is released: that clears it either way.
    for (xcb_keycode_t keycode : held) {
        send(XCB_KEY_PRESS, keycode);
        send(XCB_KEY_RELEASE, keycode);
    }
    if (numLockKey) {
        send(XCB_KEY_PRESS, *numLockKey);
        send(XCB_KEY_RELEASE, *numLockKey);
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
    if (numLockKey) {
        send(XCB_KEY_PRESS, *numLockKey);
        send(XCB_KEY_RELEASE, *numLockKey);
    }
    for (xcb_keycode_t keycode : held) {
        send(XCB_KEY_PRESS, keycode);
    }
    if (handedBack) {
        holder->takeBackAfterPost();
    }
    m_pressedAgain = held;
    if (m_pressedAgain.empty()) {
        watchReleases(false);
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
