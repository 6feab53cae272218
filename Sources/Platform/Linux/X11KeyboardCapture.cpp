#include "Platform/Linux/X11KeyboardCapture.hpp"

#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace tessarune {

namespace {

// The grab's steps (taken, kept for keys still down, given back), at debug level and off unless the
// logging rules turn it on: QT_LOGGING_RULES="*.capture.debug=true".
const Logger& captureLog() {
    static const Logger logger = AppLog::make(QStringLiteral("capture"), QtInfoMsg);
    return logger;
}

} // namespace

X11KeyboardCapture::X11KeyboardCapture(std::shared_ptr<X11Connection> connection, const GlobalKeyGrabs* triggers,
                                       QObject* parent)
    : QObject(parent), m_connection(std::move(connection)), m_triggers(triggers) {
    connect(m_connection.get(), &X11Connection::eventReceived, this, &X11KeyboardCapture::handleEvent,
            Qt::DirectConnection);
    connect(m_connection.get(), &X11Connection::keyboardChanged, this, &X11KeyboardCapture::loadKeymap);
    m_drainPoll.setInterval(drainPollMs);
    connect(&m_drainPoll, &QTimer::timeout, this, &X11KeyboardCapture::forgetKeysUp);
    m_drainLimit.setSingleShot(true);
    m_drainLimit.setInterval(drainLimitMs);
    connect(&m_drainLimit, &QTimer::timeout, this, [this] {
        AppLog::ui().warning(QStringLiteral("[LurelRing] keys taken by the keyboard capture still down after %1 ms; "
                                            "keyboard given back")
                                 .arg(drainLimitMs));
        endDrain(true);
    });
    // Read now, so that the first capture costs no keymap transfer.
    loadKeymap();
}

X11KeyboardCapture::~X11KeyboardCapture() {
    stop();
    endDrain(true);
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void X11KeyboardCapture::loadKeymap() {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr) {
        return;
    }
    if (m_context == nullptr) {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    xkb_keymap* keymap = device < 0 || m_context == nullptr
                             ? nullptr
                             : xkb_x11_keymap_new_from_device(m_context, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        AppLog::ui().warning(QStringLiteral("[LurelRing] keyboard layout unreadable; selection keys type nothing"));
        return;
    }
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = xkb_state_new(m_keymap);
}

void X11KeyboardCapture::prepare() {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || m_running || m_prepared) {
        return;
    }
    m_prepared = askForKeyboard();
    m_connection->flush();
}

xcb_grab_keyboard_cookie_t X11KeyboardCapture::askForKeyboard() {
    return xcb_grab_keyboard(m_connection->xcb(), 0, m_connection->rootWindow(), XCB_CURRENT_TIME,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
}

bool X11KeyboardCapture::start(Handler handler, KeyboardCaptureOptions options) {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || !handler) {
        return false;
    }
    const xcb_grab_keyboard_cookie_t request = m_prepared ? *m_prepared : askForKeyboard();
    m_prepared.reset();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_grab_keyboard_reply(c, request, &error);
    m_connection->takeError(error, "grab the keyboard");
    const bool granted = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    if (captureLog().category().isDebugEnabled()) { // the ring's opening: no text made unless it is read
        captureLog().debug(granted ? QStringLiteral("Keyboard grab taken") : QStringLiteral("Keyboard grab refused"));
    }
    if (!granted) {
        return false;
    }
    // A drain still going on: this capture has the keys still down, and their releases.
    endDrain(false);
    m_handler = std::move(handler);
    m_options = options;
    m_running = true;
    m_connection->setKeyPressesClaimed(options.takeBoundTriggers);
    m_connection->setHoldsKeyboard(true);
    return true;
}

void X11KeyboardCapture::stop() {
    xcb_connection_t* c = m_connection->xcb();
    const bool prepared = m_prepared.has_value();
    if (prepared) {
        // The request may have been granted already: the ungrab below gives it back either way.
        if (c != nullptr) {
            xcb_discard_reply(c, m_prepared->sequence);
        }
        m_prepared.reset();
    } else if (!m_running) {
        return; // a drain ends by itself
    }
    m_running = false;
    m_handler = nullptr;
    m_options = {};
    m_connection->setKeyPressesClaimed(false);
    if (c != nullptr && !m_taken.empty()) {
        // Keys the server has already let go need no wait: their releases are on their way here.
        dropKeysUp();
        if (!m_taken.empty()) {
            beginDrain();
            return;
        }
    }
    const bool wasDraining = m_draining;
    endDrain(true);
    if (!wasDraining) {
        ungrab();
    }
}

void X11KeyboardCapture::ungrab() {
    captureLog().debug(QStringLiteral("Keyboard given back"));
    m_connection->setHoldsKeyboard(false);
    if (xcb_connection_t* c = m_connection->xcb()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        m_connection->flush();
    }
}

void X11KeyboardCapture::beginDrain() {
    if (m_draining) {
        return;
    }
    if (captureLog().category().isDebugEnabled()) {
        captureLog().debug(QStringLiteral("Keyboard kept for %1 keys still down").arg(m_taken.size()));
    }
    m_draining = true;
    m_drainPoll.start();
    m_drainLimit.start();
}

void X11KeyboardCapture::endDrain(bool giveBack) {
    const bool wasDraining = std::exchange(m_draining, false);
    m_drainPoll.stop();
    m_drainLimit.stop();
    if (!giveBack) {
        return;
    }
    m_taken.clear();
    if (wasDraining) {
        ungrab();
    }
}

bool X11KeyboardCapture::dropKeysUp() {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), &error);
    m_connection->takeError(error, "read the key state");
    if (reply == nullptr) {
        return false;
    }
    std::erase_if(m_taken, [&](xcb_keycode_t keycode) { return (reply->keys[keycode / 8] & (1u << (keycode % 8))) == 0; });
    free(reply);
    return true;
}

void X11KeyboardCapture::forgetKeysUp() {
    if (!m_draining) {
        return;
    }
    // Unread, the key state keeps the keyboard until the limit.
    if (m_connection->xcb() == nullptr || (dropKeysUp() && m_taken.empty())) {
        endDrain(true);
    }
}

bool X11KeyboardCapture::giveBackForPost() {
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || m_handedBack != HandedBack::nothing) {
        return false;
    }
    if (m_prepared) {
        // Granted or not, the request is made again after the post.
        xcb_discard_reply(c, m_prepared->sequence);
        m_prepared.reset();
        m_handedBack = HandedBack::request;
    } else if (m_running || m_draining) {
        m_handedBack = HandedBack::grab;
    } else {
        return false;
    }
    // The server handles no other client's request until the grab is back: keys another client
    // posts (a release of a key this capture took) cannot slip in. Still marked as holding the
    // keyboard: it is free only while the server handles the posted keys.
    xcb_grab_server(c);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    return true;
}

void X11KeyboardCapture::takeBackAfterPost() {
    const HandedBack handedBack = std::exchange(m_handedBack, HandedBack::nothing);
    xcb_connection_t* c = m_connection->xcb();
    if (c == nullptr || handedBack == HandedBack::nothing) {
        return;
    }
    const xcb_grab_keyboard_cookie_t request = askForKeyboard();
    xcb_ungrab_server(c);
    if (handedBack == HandedBack::request) {
        m_prepared = request;
        m_connection->flush();
        return;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_grab_keyboard_reply(c, request, &error);
    m_connection->takeError(error, "grab the keyboard again");
    const bool granted = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
    free(reply);
    if (granted) {
        return;
    }
    // Another client took it in between: keys go where they would without the capture.
    AppLog::ui().warning(
        QStringLiteral("[LurelRing] keyboard not taken again after posting keys; keys reach the window in front"));
    if (m_draining) {
        endDrain(true);
    } else {
        m_connection->setHoldsKeyboard(false);
    }
}

bool X11KeyboardCapture::isKeyDown(std::uint16_t macKeyCode) {
    xcb_connection_t* c = m_connection->xcb();
    const auto keycode = KeyCodeMap::xKeycode(macKeyCode);
    if (c == nullptr || !keycode) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), &error);
    m_connection->takeError(error, "read the key state");
    const bool down = reply != nullptr && (reply->keys[*keycode / 8] & (1u << (*keycode % 8))) != 0;
    free(reply);
    return down;
}

QString X11KeyboardCapture::charactersOf(xcb_keycode_t keycode, std::uint16_t state) const {
    if (m_state == nullptr) {
        return {};
    }
    // Shift, Num Lock and the active layout group count; Control, Alt, Super and Caps Lock do not.
    // Num Lock decides whether a keypad key types its digit (KP_1) or moves (KP_End), as it does for
    // every other application. xkbcommon gives the eight core modifiers the indices 0 to 7, so the
    // core state's Num Lock bit is its own mask here.
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t depressed =
        (state & ModifierMap::xShiftMask) != 0 && shift != XKB_MOD_INVALID ? (1u << shift) : 0;
    const xkb_mod_mask_t locked = state & m_connection->numLockMask() & 0xff;
    const xkb_layout_index_t group = (state >> 13) & 0x3;
    xkb_state_update_mask(m_state, depressed, 0, locked, 0, 0, group);
    std::array<char, 64> text{};
    const int length = xkb_state_key_get_utf8(m_state, keycode, text.data(), text.size());
    if (length <= 0) {
        return {};
    }
    const QString characters = QString::fromUtf8(text.data(), std::min<int>(length, int(text.size()) - 1));
    // Control characters (Escape, Return, Tab) type nothing selectable.
    return characters.size() == 1 && characters.at(0).unicode() < 0x20 ? QString() : characters;
}

void X11KeyboardCapture::handleEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return;
    }
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Every press this connection is given takes its key, under the capture's grab or a trigger's
    // before it: its release is this connection's as well.
    if (type == XCB_KEY_PRESS) {
        m_taken.insert(key->detail);
    } else {
        m_taken.erase(key->detail);
    }
    if (!m_running && !m_draining) {
        return;
    }
    if (m_draining) {
        if (m_taken.empty()) {
            endDrain(true);
        }
        return;
    }
    CapturedKey captured;
    captured.pressed = type == XCB_KEY_PRESS;
    captured.macKeyCode = KeyCodeMap::macKeyCode(key->detail);
    captured.modifierFlags = ModifierMap::flagsFromXMask(key->state);
    if (captured.pressed) {
        // A bound trigger belongs to the trigger's own grab, as if the ring never saw it.
        if (!m_options.takeBoundTriggers && m_triggers != nullptr && captured.macKeyCode &&
            m_triggers->isGrabbed(*captured.macKeyCode, captured.modifierFlags)) {
            return;
        }
        captured.characters = charactersOf(key->detail, key->state);
    }
    const Handler handler = m_handler; // the handler may stop the capture
    handler(captured);
}

} // namespace tessarune
