#include "Platform/Linux/KeyGrabTable.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/ModifierMap.hpp"

// xkb.h names a struct member `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>

namespace tessarune {

namespace {

const Logger& grabLog() {
    static const Logger logger = AppLog::make(QStringLiteral("keygrab"));
    return logger;
}

constexpr std::uint16_t coreModifierBits = 0xff;

} // namespace

KeyGrabTable::KeyGrabTable(std::shared_ptr<X11Connection> connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    if (!m_connection || !m_connection->isAvailable()) {
        return;
    }
    xcb_connection_t* c = m_connection->xcb();
    m_numLockMask = m_connection->numLockMask();

    xcb_generic_error_t* error = nullptr;
    auto* xkb = xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), &error);
    m_connection->takeError(error, "XkbUseExtension");
    if (xkb != nullptr && xkb->supported != 0) {
        constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        auto* flags = xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0), &error);
        m_connection->takeError(error, "XkbPerClientFlags");
        m_detectableAutoRepeat = flags != nullptr && (flags->value & detectable) != 0;
        std::free(flags);
    }
    std::free(xkb);
    if (!m_detectableAutoRepeat) {
        grabLog().warning(QStringLiteral("The X server has no detectable auto-repeat: held keys repeat as release and press"));
    }
    connect(m_connection.get(), &X11Connection::eventReceived, this, &KeyGrabTable::handleEvent);
}

KeyGrabTable::~KeyGrabTable() {
    while (!m_grabs.empty()) {
        ungrab(m_grabs.begin()->first);
    }
}

std::vector<std::uint16_t> KeyGrabTable::lockVariants(std::uint16_t modifiers, std::uint16_t numLockMask) {
    std::vector<std::uint16_t> variants;
    for (std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLockMask,
                                std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask)}) {
        const auto mask = static_cast<std::uint16_t>(modifiers | extra);
        if (std::find(variants.begin(), variants.end(), mask) == variants.end()) {
            variants.push_back(mask);
        }
    }
    return variants;
}

std::uint16_t KeyGrabTable::combinationModifiers(std::uint16_t state, std::uint16_t numLockMask) {
    return static_cast<std::uint16_t>(state & coreModifierBits & ~(XCB_MOD_MASK_LOCK | numLockMask));
}

std::optional<KeyGrabTable::XCombination> KeyGrabTable::translate(std::uint16_t macKeyCode,
                                                                  std::uint64_t modifierFlags) {
    const auto keycode = KeyCodeMap::xKeycode(macKeyCode);
    if (!keycode) {
        return std::nullopt;
    }
    return XCombination{*keycode, ModifierMap::xMask(modifierFlags)};
}

std::optional<KeyGrabId> KeyGrabTable::findGrab(const XCombination& combination) const {
    for (const auto& [id, grab] : m_grabs) {
        if (grab.combination == combination) {
            return id;
        }
    }
    return std::nullopt;
}

KeyGrabResult KeyGrabTable::grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                 Handler handler) {
    if (!m_connection || !m_connection->isAvailable()) {
        return {0, KeyGrabRefusal::unavailable};
    }
    const auto combination = translate(macKeyCode, modifierFlags);
    if (!combination) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    if (findGrab(*combination)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    xcb_connection_t* c = m_connection->xcb();
    const auto masks = lockVariants(combination->modifiers, m_numLockMask);
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t mask : masks) {
        cookies.push_back(xcb_grab_key_checked(c, 0, m_connection->rootWindow(), mask, combination->keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<X11Error> failure;
    std::vector<std::uint16_t> grabbed;
    for (size_t index = 0; index < masks.size(); ++index) {
        if (auto error = m_connection->check(cookies[index], "GrabKey")) {
            failure = failure ? failure : error;
        } else {
            grabbed.push_back(masks[index]);
        }
    }
    if (failure) {
        ungrabVariants(*combination, grabbed);
        const bool taken = failure->code == X11Error::badAccess;
        grabLog().warning(QStringLiteral("Global key %1 with modifiers 0x%2 refused: %3")
                              .arg(macKeyCode)
                              .arg(modifierFlags, 0, 16)
                              .arg(taken ? QStringLiteral("another application holds it") : failure->name()));
        return {0, taken ? KeyGrabRefusal::grabbedByAnotherClient : KeyGrabRefusal::unavailable};
    }

    const KeyGrabId id = m_nextId++;
    Grab& entry = m_grabs[id];
    entry.combination = *combination;
    entry.handler = std::move(handler);
    entry.context = context;
    if (context != nullptr) {
        entry.contextConnection = connect(context, &QObject::destroyed, this, [this, id] { ungrab(id); });
    }
    return {id, std::nullopt};
}

void KeyGrabTable::ungrabVariants(const XCombination& combination, const std::vector<std::uint16_t>& masks) {
    if (!m_connection->isAvailable()) {
        return;
    }
    for (std::uint16_t mask : masks) {
        xcb_ungrab_key(m_connection->xcb(), combination.keycode, m_connection->rootWindow(), mask);
    }
    // Once this returns the combination is free for other applications.
    m_connection->sync();
}

void KeyGrabTable::ungrab(KeyGrabId id) {
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end()) {
        return;
    }
    const Grab removed = std::move(found->second);
    m_grabs.erase(found);
    disconnect(removed.contextConnection);
    std::erase_if(m_held, [id](const auto& held) { return held.second == id; });
    ungrabVariants(removed.combination, lockVariants(removed.combination.modifiers, m_numLockMask));
}

bool KeyGrabTable::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    const auto combination = translate(macKeyCode, modifierFlags);
    return combination && findGrab(*combination).has_value();
}

void KeyGrabTable::handleEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return;
    }
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    std::optional<KeyGrabId> id;
    KeyGrabEvent kind = KeyGrabEvent::press;
    if (type == XCB_KEY_PRESS) {
        if (auto held = m_held.find(key->detail); held != m_held.end()) {
            id = held->second;
            kind = KeyGrabEvent::repeat;
        } else {
            id = findGrab({key->detail, combinationModifiers(key->state, m_numLockMask)});
            if (id) {
                m_held[key->detail] = *id;
            }
        }
    } else if (auto held = m_held.find(key->detail); held != m_held.end()) {
        // The modifiers may be let go first: the key alone ends the hold.
        id = held->second;
        kind = KeyGrabEvent::release;
        m_held.erase(held);
    }
    if (!id) {
        return;
    }
    const auto grab = m_grabs.find(*id);
    if (grab == m_grabs.end()) {
        return;
    }
    // The handler may ungrab (and so destroy the entry) while it runs.
    const Handler handler = grab->second.handler;
    if (handler) {
        handler(kind);
    }
}

} // namespace tessarune
