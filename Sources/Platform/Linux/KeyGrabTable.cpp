#include "Platform/Linux/KeyGrabTable.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XcbXkb.hpp"
#include "Platform/ModifierMap.hpp"

#include <algorithm>
#include <iterator>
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

    if (m_connection->xkbEventBase() != 0) {
        constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_generic_error_t* error = nullptr;
        auto* flags = xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0), &error);
        m_connection->takeError(error, "XkbPerClientFlags");
        m_detectableAutoRepeat = flags != nullptr && (flags->value & detectable) != 0;
        std::free(flags);
    }
    if (!m_detectableAutoRepeat) {
        grabLog().warning(QStringLiteral("The X server has no detectable auto-repeat: held keys repeat as release and press"));
    }
    readRepeatControls();
    connect(m_connection.get(), &X11Connection::eventReceived, this, &KeyGrabTable::handleEvent);
    connect(m_connection.get(), &X11Connection::keyboardChanged, this, &KeyGrabTable::keyboardChanged);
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

bool KeyGrabTable::continuesHold(std::uint32_t sinceLastEventMs, bool keyRepeats, std::uint16_t repeatDelayMs,
                                 std::uint16_t repeatIntervalMs) {
    // Room for the server's timer running late.
    constexpr std::uint32_t slackMs = 150;
    return keyRepeats && sinceLastEventMs <= std::uint32_t(std::max(repeatDelayMs, repeatIntervalMs)) + slackMs;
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
    return m_owners.owner(combination);
}

bool KeyGrabTable::reportsHolds() const {
    return m_connection && m_connection->isAvailable() && m_detectableAutoRepeat;
}

KeyGrabResult KeyGrabTable::grabDeciding(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                         DecidingHandler handler, KeyGrabOptions options) {
    if (!m_connection || !m_connection->isAvailable()) {
        return {0, KeyGrabRefusal::unavailable};
    }
    const auto combination = translate(macKeyCode, modifierFlags);
    if (!combination) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    if (!m_owners.canAdd(*combination, options.takesPrecedence)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    if (!m_owners.hasUsers(*combination)) {
        std::optional<X11Error> failure;
        const std::vector<std::uint16_t> grabbed =
            grabVariants(*combination, lockVariants(combination->modifiers, m_numLockMask), failure);
        if (failure) {
            ungrabVariants(*combination, grabbed);
            const bool taken = failure->code == X11Error::badAccess;
            grabLog().warning(QStringLiteral("Global key %1 with modifiers 0x%2 refused: %3")
                                  .arg(macKeyCode)
                                  .arg(modifierFlags, 0, 16)
                                  .arg(taken ? QStringLiteral("another application holds it") : failure->name()));
            return {0, taken ? KeyGrabRefusal::grabbedByAnotherClient : KeyGrabRefusal::unavailable};
        }
    }

    const KeyGrabId id = m_nextId++;
    const auto previousOwner = m_owners.owner(*combination);
    m_owners.add(id, *combination, options.takesPrecedence);
    if (previousOwner && m_owners.owner(*combination) != previousOwner) {
        // The waiting user's hold is over for it.
        std::erase_if(m_held, [&](const auto& held) { return held.second.id == *previousOwner; });
    }
    Grab& entry = m_grabs[id];
    entry.combination = *combination;
    entry.handler = std::move(handler);
    entry.context = context;
    if (context != nullptr) {
        entry.contextConnection = connect(context, &QObject::destroyed, this, [this, id] { ungrab(id); });
    }
    return {id, std::nullopt};
}

std::vector<std::uint16_t> KeyGrabTable::grabVariants(const XCombination& combination,
                                                      const std::vector<std::uint16_t>& masks,
                                                      std::optional<X11Error>& failure) {
    xcb_connection_t* c = m_connection->xcb();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t mask : masks) {
        cookies.push_back(xcb_grab_key_checked(c, 0, m_connection->rootWindow(), mask, combination.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    std::vector<std::uint16_t> grabbed;
    for (size_t index = 0; index < masks.size(); ++index) {
        if (auto error = m_connection->check(cookies[index], "GrabKey")) {
            failure = failure ? failure : error;
        } else {
            grabbed.push_back(masks[index]);
        }
    }
    return grabbed;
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
    m_owners.remove(id);
    disconnect(removed.contextConnection);
    std::erase_if(m_held, [id](const auto& held) { return held.second.id == id; });
    if (!m_owners.hasUsers(removed.combination)) {
        ungrabVariants(removed.combination, lockVariants(removed.combination.modifiers, m_numLockMask));
    }
}

bool KeyGrabTable::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    const auto combination = translate(macKeyCode, modifierFlags);
    return combination && findGrab(*combination).has_value();
}

void KeyGrabTable::keyboardChanged() {
    readRepeatControls();
    const std::uint16_t previous = m_numLockMask;
    m_numLockMask = m_connection->numLockMask();
    if (previous == m_numLockMask || !m_connection->isAvailable()) {
        return;
    }
    // NumLock now sets another modifier: trade the variants of the old one for the new one's.
    for (const XCombination& combination : m_owners.combinations()) {
        const auto before = lockVariants(combination.modifiers, previous);
        const auto after = lockVariants(combination.modifiers, m_numLockMask);
        std::vector<std::uint16_t> gone;
        std::vector<std::uint16_t> added;
        std::copy_if(before.begin(), before.end(), std::back_inserter(gone),
                     [&](std::uint16_t mask) { return std::find(after.begin(), after.end(), mask) == after.end(); });
        std::copy_if(after.begin(), after.end(), std::back_inserter(added),
                     [&](std::uint16_t mask) { return std::find(before.begin(), before.end(), mask) == before.end(); });
        for (std::uint16_t mask : gone) {
            xcb_ungrab_key(m_connection->xcb(), combination.keycode, m_connection->rootWindow(), mask);
        }
        std::optional<X11Error> failure;
        grabVariants(combination, added, failure);
        if (failure) {
            grabLog().warning(QStringLiteral("After a keyboard change, key %1 with modifiers 0x%2 is not grabbed with "
                                             "NumLock on: %3")
                                  .arg(combination.keycode)
                                  .arg(combination.modifiers, 0, 16)
                                  .arg(failure->name()));
        }
    }
    m_connection->flush();
}

void KeyGrabTable::readRepeatControls() {
    if (!m_connection->isAvailable() || m_connection->xkbEventBase() == 0) {
        return;
    }
    xcb_connection_t* c = m_connection->xcb();
    xcb_generic_error_t* error = nullptr;
    auto* controls = xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), &error);
    m_connection->takeError(error, "XkbGetControls");
    if (controls == nullptr) {
        return;
    }
    m_repeat.enabled = (controls->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
    m_repeat.delayMs = controls->repeatDelay;
    m_repeat.intervalMs = controls->repeatInterval;
    std::copy(std::begin(controls->perKeyRepeat), std::end(controls->perKeyRepeat), m_repeat.perKey.begin());
    std::free(controls);
}

bool KeyGrabTable::keyRepeats(xcb_keycode_t keycode) const {
    if (!m_detectableAutoRepeat || !m_repeat.enabled) {
        return false;
    }
    return (m_repeat.perKey[keycode / 8] & (1u << (keycode % 8))) != 0;
}

void KeyGrabTable::endHoldsLetGo(xcb_keycode_t pressed) {
    if (std::none_of(m_held.begin(), m_held.end(), [&](const auto& held) { return held.first != pressed; })) {
        return;
    }
    xcb_connection_t* c = m_connection->xcb();
    xcb_generic_error_t* error = nullptr;
    auto* keymap = xcb_query_keymap_reply(c, xcb_query_keymap(c), &error);
    m_connection->takeError(error, "QueryKeymap");
    if (keymap == nullptr) {
        return;
    }
    std::vector<KeyGrabId> ended;
    for (auto held = m_held.begin(); held != m_held.end();) {
        const xcb_keycode_t keycode = held->first;
        const bool down = (keymap->keys[keycode / 8] & (1u << (keycode % 8))) != 0;
        if (keycode != pressed && !down) {
            ended.push_back(held->second.id);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    std::free(keymap);
    for (const KeyGrabId id : ended) {
        deliver(id, KeyGrabEvent::release);
    }
}

KeyGrabAnswer KeyGrabTable::deliver(KeyGrabId id, KeyGrabEvent event) {
    const auto grab = m_grabs.find(id);
    if (grab == m_grabs.end()) {
        return KeyGrabAnswer::passThrough;
    }
    // The handler may ungrab (and so destroy the entry) while it runs.
    const DecidingHandler handler = grab->second.handler;
    if (!handler) {
        return KeyGrabAnswer::swallow;
    }
    // The keyboard stays frozen until the answer: nothing may escape before it is sent.
    try {
        return handler(event);
    } catch (const std::exception& error) {
        grabLog().warning(QStringLiteral("A global key handler failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        grabLog().warning(QStringLiteral("A global key handler failed"));
    }
    return KeyGrabAnswer::swallow;
}

void KeyGrabTable::answer(KeyGrabAnswer answer, xcb_timestamp_t time) {
    if (!m_connection->isAvailable()) {
        return;
    }
    // Without a freeze from our grab the request changes nothing, so every event can be answered.
    xcb_allow_events(m_connection->xcb(),
                     answer == KeyGrabAnswer::passThrough ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, time);
    m_connection->flush();
}

void KeyGrabTable::handleEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return;
    }
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const xcb_keycode_t keycode = key->detail;
    if (type == XCB_KEY_RELEASE) {
        answer(KeyGrabAnswer::swallow, key->time);
        // The modifiers may be let go first: the key alone ends the hold.
        if (auto held = m_held.find(keycode); held != m_held.end()) {
            const KeyGrabId id = held->second.id;
            m_held.erase(held);
            deliver(id, KeyGrabEvent::release);
        }
        return;
    }
    if (auto held = m_held.find(keycode); held != m_held.end()) {
        const KeyGrabId id = held->second.id;
        if (continuesHold(key->time - held->second.lastEvent, keyRepeats(keycode), m_repeat.delayMs,
                          m_repeat.intervalMs)) {
            held->second.lastEvent = key->time;
            const KeyGrabAnswer decided = deliver(id, KeyGrabEvent::repeat);
            if (decided == KeyGrabAnswer::passThrough) {
                m_held.erase(keycode);
            }
            answer(decided, key->time);
            return;
        }
        // The key's release never came: that hold is over, and this press begins a new one.
        m_held.erase(held);
        deliver(id, KeyGrabEvent::release);
    }
    endHoldsLetGo(keycode);
    const auto id = findGrab({keycode, combinationModifiers(key->state, m_numLockMask)});
    if (!id) {
        // A press that reached us while the keyboard was grabbed for another key, or one of a grab
        // that has just ended: it belongs to the focused application.
        answer(KeyGrabAnswer::passThrough, key->time);
        return;
    }
    m_held[keycode] = Held{*id, key->time};
    const KeyGrabAnswer decided = deliver(*id, KeyGrabEvent::press);
    if (decided == KeyGrabAnswer::passThrough) {
        if (auto held = m_held.find(keycode); held != m_held.end() && held->second.id == *id) {
            m_held.erase(held);
        }
    }
    answer(decided, key->time);
}

} // namespace tessarune
