/*
 * Registers key and mouse button combinations with the X server as passive grabs on the root
 * window and turns the resulting events into press, repeat and release calls to handlers. A grab
 * request is translated to an X combination and entered among its users; the server is asked when
 * the combination gets its first user and released when the last one leaves. Incoming events are
 * stripped of lock modifiers and matched to the combination's current owner. Held keys and pressed
 * buttons are remembered by code, so a release finds its grab even after the modifiers have
 * changed.
 */
#include "Platform/Linux/KeyGrabTable.hpp"

#include "Data/Models/TriggerRecording.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XcbXkb.hpp"
#include "Platform/ModifierMap.hpp"
#include "Platform/MouseButtonMap.hpp"

#include <xcb/xtest.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>

namespace tessarune {

namespace {

const Logger& grabLog() {
    static const Logger logger = AppLog::make(QStringLiteral("keygrab"));
    return logger;
}

// The low eight bits of an X event state are modifiers; the pointer buttons start at 0x100 and
// must not take part in matching.
constexpr std::uint16_t coreModifierBits = 0xff;
// The modifiers combinations are made of; never taken for a locking one.
constexpr std::uint16_t combinationBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::uint16_t lockMasksOf(const X11Connection& connection) {
    return KeyGrabTable::lockingModifiers(connection.numLockMask(), connection.scrollLockMask(),
                                          connection.modeSwitchMask());
}

} // namespace

KeyGrabTable::KeyGrabTable(std::shared_ptr<X11Connection> connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    // Without a connection no signals are connected, and the grab methods answer with a refusal.
    if (!m_connection || !m_connection->isAvailable()) {
        return;
    }
    xcb_connection_t* c = m_connection->xcb();
    m_lockMasks = lockMasksOf(*m_connection);

    // With detectable auto-repeat a held key sends further presses without a release between them.
    // Hold tracking rests on this: a press for a key already in m_held can then be a repeat.
    if (m_connection->xkbEventBase() != 0) {
        constexpr std::uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_generic_error_t* error = nullptr;
        auto* flags = xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0), &error);
        m_connection->takeError(error, "XkbPerClientFlags");
        // The server may decline the flag, so the value in its reply counts, not the fact that it
        // was requested.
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
    // ungrab() erases the entry it is given, so the loop takes the first one afresh each time
    // instead of keeping an iterator.
    while (!m_grabs.empty()) {
        ungrab(m_grabs.begin()->first);
    }
}

// The X server matches a grab's modifiers exactly, so a combination needs one grab for each mix of
// locks that may be on. With Control (0x04) and Num Lock on 0x10, the bits are 0x02 and 0x10 and
// the result is 0x04, 0x06, 0x14 and 0x16. Caps Lock is included whatever lockMasks holds.
std::vector<std::uint16_t> KeyGrabTable::lockVariants(std::uint16_t modifiers, std::uint16_t lockMasks) {
    std::vector<std::uint16_t> bits;
    for (std::uint16_t bit = 1; bit <= 0x80; bit = std::uint16_t(bit << 1)) {
        if (bit == XCB_MOD_MASK_LOCK || (lockMasks & bit) != 0) {
            bits.push_back(bit);
        }
    }
    std::vector<std::uint16_t> variants;
    for (unsigned subset = 0; subset < (1u << bits.size()); ++subset) {
        std::uint16_t mask = modifiers;
        for (size_t index = 0; index < bits.size(); ++index) {
            if ((subset & (1u << index)) != 0) {
                mask = static_cast<std::uint16_t>(mask | bits[index]);
            }
        }
        // Masks repeat when the combination itself contains one of the lock bits; a second grab of
        // the same mask would be pointless.
        if (std::find(variants.begin(), variants.end(), mask) == variants.end()) {
            variants.push_back(mask);
        }
    }
    return variants;
}

// The counterpart of lockVariants(): it brings the variants back to one combination. With Num Lock
// on 0x10, a state of 0x114 (pointer button 1, Num Lock, Control) becomes 0x04.
std::uint16_t KeyGrabTable::combinationModifiers(std::uint16_t state, std::uint16_t lockMasks) {
    return static_cast<std::uint16_t>(state & coreModifierBits & ~(XCB_MOD_MASK_LOCK | lockMasks));
}

// A lock that shares a bit with Shift, Control, Mod1 or Mod4 is dropped here; otherwise
// combinationModifiers() would strip that modifier from events, and combinations using it would no
// longer be found. Caps Lock is left out because both users of the mask add it themselves.
std::uint16_t KeyGrabTable::lockingModifiers(std::uint16_t numLock, std::uint16_t scrollLock, std::uint16_t modeSwitch) {
    return static_cast<std::uint16_t>((numLock | scrollLock | modeSwitch) & coreModifierBits & ~combinationBits
                                      & ~XCB_MOD_MASK_LOCK);
}

bool KeyGrabTable::continuesHold(std::uint32_t sinceLastEventMs, bool keyRepeats, std::uint16_t repeatDelayMs,
                                 std::uint16_t repeatIntervalMs) {
    // Room for the server's timer running late.
    constexpr std::uint32_t slackMs = 150;
    // The longer of the two times is used because the gap may be the initial delay or a later
    // interval. With a delay of 500 ms and an interval of 30 ms, a press after 650 ms still
    // continues the hold and one after 651 ms does not.
    return keyRepeats && sinceLastEventMs <= std::uint32_t(std::max(repeatDelayMs, repeatIntervalMs)) + slackMs;
}

std::optional<KeyGrabTable::XCombination> KeyGrabTable::translate(std::uint16_t macKeyCode,
                                                                  std::uint64_t modifierFlags) {
    const auto keycode = KeyCodeMap::xKeycode(macKeyCode);
    if (!keycode) {
        return std::nullopt;
    }
    return XCombination{*keycode, ModifierMap::xMask(modifierFlags), false};
}

std::optional<KeyGrabId> KeyGrabTable::findGrab(const XCombination& combination) const {
    return m_owners.owner(combination);
}

bool KeyGrabTable::reportsHolds() const {
    // Without detectable auto-repeat a held key looks like a series of releases and presses, so a
    // hold cannot be told from repeated typing.
    return m_connection && m_connection->isAvailable() && m_detectableAutoRepeat;
}

KeyGrabResult KeyGrabTable::grabKey(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                    Handler handler, KeyGrabOptions options) {
    if (!m_connection || !m_connection->isAvailable()) {
        return {0, KeyGrabRefusal::unavailable};
    }
    const auto combination = translate(macKeyCode, modifierFlags);
    if (!combination) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    ButtonHandler wrapped;
    // An empty handler stays empty. Wrapped, it would look callable to deliver(), and calling it
    // would throw.
    if (handler) {
        wrapped = [handler = std::move(handler)](KeyGrabEvent event, QPoint, std::uint32_t) { handler(event); };
    }
    return add(*combination, context, std::move(wrapped), options.takesPrecedence,
               QStringLiteral("Global key %1 with modifiers 0x%2").arg(macKeyCode).arg(modifierFlags, 0, 16));
}

KeyGrabResult KeyGrabTable::grabButton(std::int64_t button, std::uint64_t modifierFlags, QObject* context,
                                       ButtonHandler handler) {
    if (!m_connection || !m_connection->isAvailable()) {
        return {0, KeyGrabRefusal::unavailable};
    }
    const auto xButton = MouseButtonMap::xButton(button);
    // The wheel is not a button here; neither is a number beyond what a grab can name.
    if (!xButton || *xButton == 0 || *xButton > 255 || (*xButton >= 4 && *xButton <= 7)) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    // Grabbed, it would take every plain click of the desktop. The recorder refuses it; older or
    // hand-made data may still hold it.
    if (TriggerRecording::fromMouse(button, modifierFlags).rejectionReason() != nullptr) {
        grabLog().warning(QStringLiteral("Mouse button %1 without a modifier is never grabbed: it is every plain click")
                              .arg(button));
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    // The range check above makes the narrowing lossless. Buttons share the keycode field with
    // keys, and the final flag keeps button 9 and keycode 9 apart.
    return add(XCombination{static_cast<xcb_keycode_t>(*xButton), ModifierMap::xMask(modifierFlags), true}, context,
               std::move(handler), false,
               QStringLiteral("Mouse button %1 with modifiers 0x%2").arg(button).arg(modifierFlags, 0, 16));
}

// Shared by keys and buttons. The owner table is asked first, then the server, and the new user is
// entered once both agree, so a refusal leaves the table as it was.
KeyGrabResult KeyGrabTable::add(const XCombination& combination, QObject* context, ButtonHandler handler,
                                bool takesPrecedence, const QString& what) {
    if (!m_owners.canAdd(combination, takesPrecedence)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    // A combination that already has users is already grabbed on the server, so a further user
    // needs no request.
    if (!m_owners.hasUsers(combination)) {
        std::optional<X11Error> failure;
        const std::vector<std::uint16_t> grabbed =
            grabVariants(combination, lockVariants(combination.modifiers, m_lockMasks), failure);
        if (failure) {
            // Undoes the variants that did succeed, so a refused combination does not remain
            // grabbed under some lock states.
            ungrabVariants(combination, grabbed);
            // BadAccess is the X server's answer when another client already holds the same grab;
            // other errors are reported as unavailable.
            const bool taken = failure->code == X11Error::badAccess;
            if (logsRefusals()) {
                grabLog().warning(QStringLiteral("%1 refused: %2")
                                      .arg(what, taken ? QStringLiteral("another application holds it") : failure->name()));
            }
            return {0, taken ? KeyGrabRefusal::grabbedByAnotherClient : KeyGrabRefusal::unavailable};
        }
    }

    const KeyGrabId id = m_nextId++;
    const auto previousOwner = m_owners.owner(combination);
    m_owners.add(id, combination, takesPrecedence);
    if (previousOwner && m_owners.owner(combination) != previousOwner) {
        // The waiting user's hold is over for it.
        std::erase_if(m_held, [&](const auto& held) { return held.second.id == *previousOwner; });
    }
    Grab& entry = m_grabs[id];
    entry.combination = combination;
    entry.handler = std::move(handler);
    entry.context = context;
    if (context != nullptr) {
        // Ties the grab to its context: when that object is destroyed the grab goes too, and the
        // handler is not called for it afterwards.
        entry.contextConnection = connect(context, &QObject::destroyed, this, [this, id] { ungrab(id); });
    }
    return {id, std::nullopt};
}

// Sends the requests for all masks before checking the first answer, so the variants do not each
// wait for a round trip. Returns the masks that were granted; failure is set when at least one was
// not, and the caller decides whether to keep the rest.
std::vector<std::uint16_t> KeyGrabTable::grabVariants(const XCombination& combination,
                                                      const std::vector<std::uint16_t>& masks,
                                                      std::optional<X11Error>& failure) {
    xcb_connection_t* c = m_connection->xcb();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t mask : masks) {
        // Asynchronous for both devices: nothing waits for this program to answer.
        if (combination.button) {
            // Motion too: while the button is held the pointer is this program's, and the server
            // sends it no raw events then (see X11GlobalMouseMonitor).
            cookies.push_back(xcb_grab_button_checked(
                c, 0, m_connection->rootWindow(),
                XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, combination.keycode, mask));
        } else {
            cookies.push_back(xcb_grab_key_checked(c, 0, m_connection->rootWindow(), mask, combination.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    std::vector<std::uint16_t> grabbed;
    for (size_t index = 0; index < masks.size(); ++index) {
        if (auto error = m_connection->check(cookies[index], "GrabKey")) {
            // Keeps the first error, which is the one the callers report.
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
        ungrabVariant(combination, mask);
    }
    // Once this returns the combination is free for other applications.
    m_connection->sync();
}

void KeyGrabTable::takeInPendingEvents() {
    if (!m_connection || !m_connection->isAvailable()) {
        return;
    }
    // A round trip: the reply comes after every event the server sent before it, so an event it made
    // in time is read now even when it had not yet reached the socket.
    m_connection->sync();
    m_connection->processPendingEvents();
}

void KeyGrabTable::ungrab(KeyGrabId id) {
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end()) {
        return;
    }
    // Moved out before the entry is erased, because its combination and connection are still
    // needed below.
    const Grab removed = std::move(found->second);
    m_grabs.erase(found);
    m_owners.remove(id);
    // Without this, a context that outlives the grab would still call ungrab() with the old id
    // when destroyed.
    disconnect(removed.contextConnection);
    std::erase_if(m_held, [id](const auto& held) { return held.second.id == id; });
    std::erase_if(m_pressedButtons, [id](const auto& pressed) { return pressed.second == id; });
    // Other users of the same combination keep the server's grab; it is given up after the last of
    // them has left.
    if (!m_owners.hasUsers(removed.combination)) {
        ungrabVariants(removed.combination, lockVariants(removed.combination.modifiers, m_lockMasks));
    }
}

// Gives a click taken by a button grab back to whatever lies under the pointer. The button's own
// grabs are lifted, the press and release are posted through XTest at their original positions,
// the pointer returns to where it was, and the grabs are taken again. Returns false, with nothing
// posted, for an unknown id, a key grab, a lost connection or a server without XTest.
bool KeyGrabTable::replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) {
    const auto grab = m_grabs.find(id);
    if (!m_connection || !m_connection->isAvailable() || grab == m_grabs.end() || !grab->second.combination.button) {
        return false;
    }
    xcb_connection_t* c = m_connection->xcb();
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (xtest == nullptr || xtest->present == 0) {
        grabLog().warning(QStringLiteral("A grabbed click cannot be given back: the X server has no XTest"));
        return false;
    }
    const xcb_button_t button = grab->second.combination.keycode;
    const xcb_window_t root = m_connection->rootWindow();

    // The pointer goes back here once the click is posted.
    QPoint now = releasedAt;
    xcb_generic_error_t* error = nullptr;
    if (auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), &error)) {
        now = QPoint(pointer->root_x, pointer->root_y);
        std::free(pointer);
    }
    m_connection->takeError(error, "QueryPointer");

    // All of them, whatever their modifiers: a modifier pressed since must not make another grab of
    // ours take the posted press.
    xcb_ungrab_button(c, button, root, XCB_MOD_MASK_ANY);
    QPoint at = now;
    // Tracks where the pointer has been sent and skips moves that change nothing, so a click made
    // and given back on one spot posts no motion.
    const auto moveTo = [&](QPoint to) {
        if (to != at) {
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(to.x()),
                                std::int16_t(to.y()), 0);
            at = to;
        }
    };
    moveTo(pressedAt);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    moveTo(releasedAt);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    moveTo(now);

    // Lifting the grabs for any modifier removed those of the button's other combinations too, so
    // all combinations of this button are renewed, not just the one belonging to id. A failure
    // here is logged and the click still counts as given back.
    for (const XCombination& combination : m_owners.combinations()) {
        if (!combination.button || combination.keycode != button) {
            continue;
        }
        std::optional<X11Error> failure;
        grabVariants(combination, lockVariants(combination.modifiers, m_lockMasks), failure);
        if (failure) {
            grabLog().warning(QStringLiteral("Mouse button %1 with modifiers 0x%2 not taken again after a click "
                                             "given back: %3")
                                  .arg(button)
                                  .arg(combination.modifiers, 0, 16)
                                  .arg(failure->code == X11Error::badAccess
                                           ? QStringLiteral("another application holds it")
                                           : failure->name()));
        }
    }
    return true;
}

bool KeyGrabTable::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    const auto combination = translate(macKeyCode, modifierFlags);
    return combination && findGrab(*combination).has_value();
}

bool KeyGrabTable::isButtonGrabbed(std::int64_t button, std::uint64_t modifierFlags) const {
    const auto xButton = MouseButtonMap::xButton(button);
    // The bound must be tested before the cast: 265 would otherwise shrink to 9 and be looked up
    // as button 9.
    return xButton && *xButton <= 255
           && findGrab({static_cast<xcb_keycode_t>(*xButton), ModifierMap::xMask(modifierFlags), true}).has_value();
}

void KeyGrabTable::ungrabVariant(const XCombination& combination, std::uint16_t mask) {
    if (combination.button) {
        xcb_ungrab_button(m_connection->xcb(), combination.keycode, m_connection->rootWindow(), mask);
    } else {
        xcb_ungrab_key(m_connection->xcb(), combination.keycode, m_connection->rootWindow(), mask);
    }
}

// Runs when the keyboard mapping or settings change. Repeat times are read first, since they can
// change while the lock masks stay the same, in which case the method ends early. The owners and
// their ids are untouched; what changes is the set of masks grabbed on the server.
void KeyGrabTable::keyboardChanged() {
    readRepeatControls();
    const std::uint16_t previous = m_lockMasks;
    m_lockMasks = lockMasksOf(*m_connection);
    if (previous == m_lockMasks || !m_connection->isAvailable()) {
        return;
    }
    // A locking key now sets another modifier: trade the variants of the old ones for the new ones'.
    for (const XCombination& combination : m_owners.combinations()) {
        // Variants found in both lists are left alone, so the combination stays grabbed without a
        // gap. If Num Lock moves from 0x10 to 0x20, Control (0x04) gives up 0x14 and 0x16, gains
        // 0x24 and 0x26, and keeps 0x04 and 0x06.
        const auto before = lockVariants(combination.modifiers, previous);
        const auto after = lockVariants(combination.modifiers, m_lockMasks);
        std::vector<std::uint16_t> gone;
        std::vector<std::uint16_t> added;
        std::copy_if(before.begin(), before.end(), std::back_inserter(gone),
                     [&](std::uint16_t mask) { return std::find(after.begin(), after.end(), mask) == after.end(); });
        std::copy_if(after.begin(), after.end(), std::back_inserter(added),
                     [&](std::uint16_t mask) { return std::find(before.begin(), before.end(), mask) == before.end(); });
        for (std::uint16_t mask : gone) {
            ungrabVariant(combination, mask);
        }
        std::optional<X11Error> failure;
        grabVariants(combination, added, failure);
        if (failure) {
            grabLog().warning(QStringLiteral("After a keyboard change, %1 %2 with modifiers 0x%3 is not grabbed with "
                                             "every lock on: %4")
                                  .arg(combination.button ? QStringLiteral("button") : QStringLiteral("key"))
                                  .arg(combination.keycode)
                                  .arg(combination.modifiers, 0, 16)
                                  .arg(failure->name()));
        }
    }
    // The ungrab requests wait for no answer, so they may still sit in the output buffer when no
    // variant was added.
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
    // On failure the values read earlier stay in force.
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
    // One bit per keycode, eight to a byte: keycode 38 is bit 6 of byte 4.
    return (m_repeat.perKey[keycode / 8] & (1u << (keycode % 8))) != 0;
}

// Ends holds whose release did not reach this program, by asking the server which keys are down
// now. The key just pressed is left out because handleKey() has already dealt with it. When no
// other key is held, the round trip is saved.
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
    // Releases are delivered after the loop: a handler may call ungrab(), which erases from m_held
    // and could invalidate the iterator in use.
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

// Calls the handler of a grab that still exists and does nothing for an id already gone, which can
// happen when an earlier handler removed it. Exceptions stop here, so they do not pass through the
// Qt signal that brought the event.
void KeyGrabTable::deliver(KeyGrabId id, KeyGrabEvent event, QPoint position, std::uint32_t serverTimeMS) {
    const auto grab = m_grabs.find(id);
    if (grab == m_grabs.end()) {
        return;
    }
    // The handler may ungrab (and so destroy the entry) while it runs.
    const ButtonHandler handler = grab->second.handler;
    if (!handler) {
        return;
    }
    try {
        handler(event, position, serverTimeMS);
    } catch (const std::exception& error) {
        grabLog().warning(QStringLiteral("A global grab handler failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        grabLog().warning(QStringLiteral("A global grab handler failed"));
    }
}

void KeyGrabTable::handleEvent(const xcb_generic_event_t* event) {
    // Masks off the top bit, which X sets on events made by another client's SendEvent.
    const std::uint8_t type = event->response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        // xcb gives key press and release the same structure, as it does for the two button
        // events, so one cast serves both.
        handleKey(reinterpret_cast<const xcb_key_press_event_t*>(event), type == XCB_KEY_PRESS);
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        handleButton(reinterpret_cast<const xcb_button_press_event_t*>(event), type == XCB_BUTTON_PRESS);
        break;
    default:
        break;
    }
}

void KeyGrabTable::handleButton(const xcb_button_press_event_t* button, bool press) {
    // Only the grabs' own events: they come on the root window.
    if (button->event != m_connection->rootWindow()) {
        return;
    }
    const QPoint position(button->root_x, button->root_y);
    if (press) {
        if (const auto id = findGrab({button->detail, combinationModifiers(button->state, m_lockMasks), true})) {
            // Noted before the handler runs, so that an ungrab() inside the handler can remove it
            // again.
            m_pressedButtons[button->detail] = *id;
            deliver(*id, KeyGrabEvent::press, position, button->time);
        }
        return;
    }
    // The modifiers may be let go before the button: the press tells whose release it is.
    if (const auto pressed = m_pressedButtons.find(button->detail); pressed != m_pressedButtons.end()) {
        const KeyGrabId id = pressed->second;
        // Erased before the handler runs, because the handler may change the map through ungrab().
        m_pressedButtons.erase(pressed);
        deliver(id, KeyGrabEvent::release, position, button->time);
    }
}

// Follows a key through its hold. A press of a key already held is either a repeat or, after too
// long a gap, the end of the old hold and the start of a new one. A press of a key not held is
// matched against the grabs and opens a hold when one owns it. Releases of keys without a hold are
// ignored.
void KeyGrabTable::handleKey(const xcb_key_press_event_t* key, bool press) {
    const xcb_keycode_t keycode = key->detail;
    if (!press) {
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
        // A server too busy to repeat on time cannot make a held key look let go while no release
        // can have gone elsewhere.
        if (m_connection->holdsKeyboard()
            || continuesHold(key->time - held->second.lastEvent, keyRepeats(keycode), m_repeat.delayMs,
                             m_repeat.intervalMs)) {
            held->second.lastEvent = key->time;
            deliver(id, KeyGrabEvent::repeat);
            return;
        }
        // The key's release never came: that hold is over, and this press begins a new one.
        m_held.erase(held);
        deliver(id, KeyGrabEvent::release);
    }
    // Done before the claim check and the lookup, so stale holds of other keys end even when this
    // press turns out to belong to no grab, and their release arrives before the new press.
    endHoldsLetGo(keycode);
    // A recorder holds the whole keyboard: the press is its to record, no trigger's.
    if (m_connection->keyPressesClaimed()) {
        return;
    }
    // A press of no grab (one typed while a grabbed key is held, or of a grab that has just ended)
    // is nobody's here.
    const auto id = findGrab({keycode, combinationModifiers(key->state, m_lockMasks), false});
    if (!id) {
        return;
    }
    // Stored before delivery: if the handler ungrabs its own id, ungrab() clears this entry,
    // whereas storing it afterwards would leave a hold for a grab that no longer exists.
    m_held[keycode] = Held{*id, key->time};
    TimingMarks::mark("hotkey press read");
    deliver(*id, KeyGrabEvent::press);
}

} // namespace tessarune
