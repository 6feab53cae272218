/*
 * Owns one xcb connection and hands what the server sends to listeners as Qt signals. Events are
 * picked up when the socket turns readable, in drains scheduled after replies and flushes, and on
 * turns of the event loop; each ends in dispatch(), which notes keyboard changes, emits the event
 * and frees it. Errors that come with a reply go through takeError(), the others arrive among the
 * events. Once checkConnection() finds the connection broken, isAvailable() is false for good.
 */
#include "Platform/Linux/X11Connection.hpp"

#include "Platform/Linux/XcbXkb.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace tessarune {

namespace {

const Logger& x11Log() {
    static const Logger logger = AppLog::make(QStringLiteral("x11"));
    return logger;
}

X11Error toError(const xcb_generic_error_t& error) {
    return X11Error{error.error_code, error.major_code, error.minor_code, error.resource_id, error.sequence};
}

void logError(const X11Error& error, const char* what) {
    x11Log().warning(QStringLiteral("X error %1 (request %2.%3, resource 0x%4) in %5")
                         .arg(error.name())
                         .arg(error.majorOpcode)
                         .arg(error.minorOpcode)
                         .arg(error.resourceId, 0, 16)
                         .arg(QString::fromLatin1(what)));
}

// The atoms the program asks for on its hot paths, interned together when connecting.
constexpr std::array<const char*, 3> knownAtoms = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID"};

// Which modifier bit these keys sit on depends on the keyboard setup, so readKeyboardMapping()
// looks it up instead of assuming, say, Mod2 for Num Lock.
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
constexpr xcb_keysym_t scrollLockKeysym = 0xff14;
constexpr xcb_keysym_t modeSwitchKeysym = 0xff7e;

} // namespace

QString X11Error::name() const {
    static constexpr std::array<const char*, 18> names = {
        "Success",  "BadRequest",  "BadValue",    "BadWindow",   "BadPixmap",   "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess",   "BadAlloc",
        "BadColor", "BadGC",       "BadIDChoice", "BadName",     "BadLength",   "BadImplementation"};
    // Core errors end at 17; extensions number theirs higher. Code 3 gives "BadWindow", code 130
    // gives "error 130".
    if (code < names.size()) {
        return QString::fromLatin1(names[code]);
    }
    return QStringLiteral("error %1").arg(code);
}

X11Connection::X11Connection(const QByteArray& displayName, QObject* parent) : QObject(parent) {
    // With neither a name nor DISPLAY the object still exists, only without a connection:
    // isAvailable() is then false.
    const QByteArray display = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (display.isEmpty()) {
        x11Log().info(QStringLiteral("No X display: keys, windows and posting are unavailable"));
        return;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    // xcb_connect() never returns null: a failed attempt is an object in an error state, which has
    // to be disconnected all the same to free it.
    if (xcb_connection_has_error(connection)) {
        x11Log().warning(QStringLiteral("Cannot connect to the X display %1").arg(QString::fromLocal8Bit(display)));
        xcb_disconnect(connection);
        return;
    }
    // The roots can only be walked one by one: display ":0.1" gives screen number 1, so one step
    // from the first root.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        x11Log().warning(QStringLiteral("The X display %1 has no screen %2")
                             .arg(QString::fromLocal8Bit(display))
                             .arg(screenNumber));
        xcb_disconnect(connection);
        return;
    }
    // Set only when a root window was found, so a non-null m_connection implies a usable m_root;
    // the early returns above have closed their own connection.
    m_connection = connection;
    m_root = screens.data->root;

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Connection::processPendingEvents);

    internKnownAtoms();
    setUpKeyboard();
    // Waiting for a reply reads the events that came before it into xcb's queue, where the socket
    // notifier never sees them, and not every wait goes through takeError: whatever xcb holds is
    // dispatched on every turn of the loop, before it waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Connection::dispatchQueuedEvents);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &X11Connection::dispatchQueuedEvents);
    }
}

void X11Connection::internKnownAtoms() {
    // All requests first, then the replies: one round trip for the lot.
    std::array<xcb_intern_atom_cookie_t, knownAtoms.size()> cookies{};
    for (size_t index = 0; index < knownAtoms.size(); ++index) {
        // The 0 is only_if_exists: the server makes the atom when no client has named it yet. An
        // atom cached here therefore stays right when a window manager starts later.
        cookies[index] = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(knownAtoms[index])),
                                         knownAtoms[index]);
    }
    for (size_t index = 0; index < knownAtoms.size(); ++index) {
        xcb_generic_error_t* error = nullptr;
        auto* reply = xcb_intern_atom_reply(m_connection, cookies[index], &error);
        takeError(error, "InternAtom");
        // A name whose reply failed stays out of the cache, so atom() asks for it again.
        if (reply != nullptr) {
            m_atoms.insert(QByteArray(knownAtoms[index]), reply->atom);
            std::free(reply);
        }
    }
    checkConnection();
}

void X11Connection::setUpKeyboard() {
    // With XKB in use the server no longer sends the core MappingNotify for a new keyboard (and only
    // for some map changes): ask for XKB's own notifications as well.
    xcb_generic_error_t* error = nullptr;
    auto* xkb = xcb_xkb_use_extension_reply(m_connection, xcb_xkb_use_extension(m_connection, 1, 0), &error);
    takeError(error, "XkbUseExtension");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (xkb != nullptr && xkb->supported != 0 && extension != nullptr && extension->present != 0) {
        // XKB sends all its events under this one number. noteKeyboardChange() compares with it,
        // and takes 0 to mean that XKB is not in use.
        m_xkbEventBase = extension->first_event;
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_CONTROLS_NOTIFY;
        constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                           XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                           XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // Details are sent only for event kinds that are neither cleared nor selected whole. All
        // three kinds are selected whole here, so the zeroed struct adds nothing to the request.
        const xcb_xkb_select_events_details_t details{};
        check(xcb_xkb_select_events_aux_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, mapParts,
                                                mapParts, &details),
              "XkbSelectEvents");
    }
    std::free(xkb);
    // Read with or without XKB: the mapping requests are core ones.
    readKeyboardMapping();
}

void X11Connection::readKeyboardMapping() {
    // Cleared before anything can fail, so that a lost connection or a missing reply leaves empty
    // masks and not those of an earlier keyboard.
    m_modifierKeycodes = {};
    m_numLockMask = 0;
    m_scrollLockMask = 0;
    m_modeSwitchMask = 0;
    if (!isAvailable()) {
        return;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    const auto modifierCookie = xcb_get_modifier_mapping(m_connection);
    // Fetches the keyboard mapping; the modifier mapping's reply is on its way meanwhile.
    struct Locking {
        xcb_keysym_t keysym;
        std::uint16_t* mask;
        xcb_keycode_t* keycodes = nullptr;
    };
    std::array<Locking, 3> locking{Locking{numLockKeysym, &m_numLockMask}, Locking{scrollLockKeysym, &m_scrollLockMask},
                                   Locking{modeSwitchKeysym, &m_modeSwitchMask}};
    for (Locking& key : locking) {
        // The list is allocated by the library and ends with XCB_NO_SYMBOL; it is null when no key
        // carries the keysym. It is freed below, whether or not the modifier reply came.
        key.keycodes = symbols != nullptr ? xcb_key_symbols_get_keycode(symbols, key.keysym) : nullptr;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_modifier_mapping_reply(m_connection, modifierCookie, &error);
    takeError(error, "GetModifierMapping");
    if (reply != nullptr) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        // The reply is one flat table, `perModifier` slots for each of Shift, Lock, Control and
        // Mod1 to Mod5 in turn. With 4 slots, a Num Lock key first under Mod2 (modifier 4) stands
        // at index 16 and sets the mask 1 << 4 = 0x10.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int slot = 0; slot < perModifier; ++slot) {
                const xcb_keycode_t keycode = keycodes[modifier * perModifier + slot];
                // Zero fills the unused slots; real keycodes start at 8.
                if (keycode == 0) {
                    continue;
                }
                m_modifierKeycodes[static_cast<size_t>(modifier)].push_back(keycode);
                for (const Locking& key : locking) {
                    // A keysym may sit on several keys and a key under several modifiers, so bits
                    // are gathered from every match, not from the first alone.
                    for (const xcb_keycode_t* code = key.keycodes; code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
                        if (*code == keycode) {
                            *key.mask |= static_cast<std::uint16_t>(1u << modifier);
                        }
                    }
                }
            }
        }
        std::free(reply);
    }
    for (Locking& key : locking) {
        std::free(key.keycodes);
    }
    if (symbols != nullptr) {
        xcb_key_symbols_free(symbols);
    }
    checkConnection();
}

void X11Connection::noteKeyboardChange(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    bool changed = false;
    if (type == XCB_MAPPING_NOTIFY) {
        // A pointer mapping change reorders mouse buttons and leaves the keys as they are.
        changed = reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER;
    } else if (m_xkbEventBase != 0 && type == m_xkbEventBase) {
        // The XKB event kind is the second byte of every XKB event.
        const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(event)[1];
        changed = kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY || kind == XCB_XKB_CONTROLS_NOTIFY;
    }
    if (!changed || m_keyboardRereadScheduled) {
        return;
    }
    // One change arrives as several notifications: read the keyboard once they are all in.
    m_keyboardRereadScheduled = true;
    // Queued, so that the waits for replies in the reread do not run inside dispatch(), before the
    // event at hand has reached its listeners.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the early return and before listeners run: a change noted from then
            // on schedules a reread of its own instead of being swallowed.
            m_keyboardRereadScheduled = false;
            if (!isAvailable()) {
                return;
            }
            readKeyboardMapping();
            emit keyboardChanged();
        },
        Qt::QueuedConnection);
}

X11Connection::~X11Connection() {
    // The notifier goes first, as disconnecting closes the descriptor it watches.
    m_notifier.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

bool X11Connection::isAvailable() const {
    return m_connection != nullptr && !m_lost;
}

xcb_atom_t X11Connection::atom(const QByteArray& name) {
    if (!isAvailable()) {
        return XCB_ATOM_NONE;
    }
    if (auto found = m_atoms.constFind(name); found != m_atoms.constEnd()) {
        return *found;
    }
    // A name not cached yet costs a blocking round trip. The answer is kept, as atoms do not
    // change while the server runs.
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
        &error);
    takeError(error, "InternAtom");
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) {
        atom = reply->atom;
        std::free(reply);
        m_atoms.insert(name, atom);
    }
    checkConnection();
    return atom;
}

std::optional<X11Error> X11Connection::check(xcb_void_cookie_t cookie, const char* what) {
    if (m_connection == nullptr) {
        return std::nullopt;
    }
    // The cookie must come from a request of the _checked kind, and this waits until the server
    // has dealt with it. Errors of other void requests arrive among the events and end in
    // dispatch().
    auto result = takeError(xcb_request_check(m_connection, cookie), what);
    checkConnection();
    return result;
}

std::optional<X11Error> X11Connection::takeError(xcb_generic_error_t* error, const char* what) {
    // Comes before the null test on purpose: a reply without an error has also moved events into
    // xcb's queue. Callers therefore pass their error pointer here even when it may be null. A
    // non-null one is owned and freed here.
    scheduleDrain();
    if (error == nullptr) {
        return std::nullopt;
    }
    const X11Error result = toError(*error);
    std::free(error);
    logError(result, what);
    return result;
}

std::uint8_t X11Connection::xinputOpcode() const {
    if (!isAvailable()) {
        return 0;
    }
    // xcb caches this answer and keeps ownership of it, so it is not freed; only the first call
    // may wait for the server.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    return xinput != nullptr && xinput->present != 0 ? xinput->major_opcode : 0;
}

bool X11Connection::hasXInput2() {
    if (!isAvailable() || xinputOpcode() == 0) {
        return false;
    }
    // Asked once for the connection, a failed query counting as no XInput 2. The server also has
    // to be told the client's version, 2.2 here, before other XInput 2 requests.
    if (!m_xinput2) {
        xcb_generic_error_t* error = nullptr;
        auto* version =
            xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), &error);
        takeError(error, "XIQueryVersion");
        m_xinput2 = version != nullptr && version->major_version >= 2;
        std::free(version);
        checkConnection();
    }
    return *m_xinput2;
}

// Each user has one mask, keyed by its address, and the server is given the union, since a new
// selection replaces the client's last one. With A at 6 and B at 4 the union is 6: B leaving
// changes nothing and sends nothing, while A leaving selects 4.
void X11Connection::setRootRawEventMask(const void* user, std::uint32_t mask) {
    if (mask == 0) {
        m_rootRawMasks.remove(user);
    } else {
        m_rootRawMasks.insert(user, mask);
    }
    std::uint32_t wanted = 0;
    for (const auto bits : std::as_const(m_rootRawMasks)) {
        wanted |= bits;
    }
    if (wanted == m_selectedRootRawMask || !hasXInput2()) {
        return;
    }
    // The library reads the mask from right behind the head, and the head's 1 says that one 32-bit
    // word follows: the two members must stay adjacent and in this order.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, wanted}; // all devices would give each event twice
    xcb_input_xi_select_events(m_connection, m_root, 1, &selection.head);
    m_selectedRootRawMask = wanted;
    flush();
}

void X11Connection::flush() {
    if (isAvailable()) {
        xcb_flush(m_connection);
        // Writing also reads what the server sent meanwhile: that waits in xcb's queue now.
        scheduleDrain();
        checkConnection();
    }
}

bool X11Connection::sync() {
    if (!isAvailable()) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    // The server handles a client's requests in order, so a reply to this cheap one shows that
    // everything sent before it has been processed.
    auto* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), &error);
    takeError(error, "GetInputFocus");
    std::free(reply);
    checkConnection();
    return reply != nullptr;
}

void X11Connection::scheduleDrain() {
    // Waiting for a reply moves the events that came before it into xcb's queue, where the socket
    // notifier never sees them: read them from the loop once the current work is done.
    if (m_drainScheduled || !isAvailable()) {
        return;
    }
    m_drainScheduled = true;
    // Queued, so that listeners are not called in the middle of a method that is still waiting for
    // replies. Qt drops the call if this object goes first.
    QMetaObject::invokeMethod(this, &X11Connection::processPendingEvents, Qt::QueuedConnection);
}

void X11Connection::dispatchQueuedEvents() {
    if (!isAvailable()) {
        return;
    }
    // Looks only at what xcb already holds, without reading the socket, so that an idle turn of
    // the loop stays cheap. When there is something, processPendingEvents() takes the rest.
    if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection)) {
        dispatch(event);
        processPendingEvents();
    }
}

void X11Connection::processPendingEvents() {
    // Cleared before dispatching, so that a listener that waits for a reply can schedule another
    // drain for the events this puts in the queue.
    m_drainScheduled = false;
    if (!isAvailable()) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        dispatch(event);
        if (m_connection == nullptr) {
            return;
        }
    }
    // Polling gives null both for an empty queue and for a broken connection; this tells them
    // apart.
    checkConnection();
}

void X11Connection::dispatch(xcb_generic_event_t* event) {
    // Type 0 marks an error, which shares the queue with the events. It is copied out and freed
    // before the signal, so listeners get a value of their own.
    if (event->response_type == 0) {
        const X11Error error = toError(*reinterpret_cast<xcb_generic_error_t*>(event));
        std::free(event);
        logError(error, "an unchecked request");
        emit errorReceived(error);
        return;
    }
    // This only schedules the reread: listeners of this same event still find the old modifier
    // masks, and keyboardChanged() tells when the new ones are in.
    noteKeyboardChange(event);
    // The event is lent for the length of the signal. A listener has to be connected directly and
    // copy what it wants to keep.
    emit eventReceived(event);
    std::free(event);
}

void X11Connection::checkConnection() {
    if (m_connection == nullptr || m_lost || xcb_connection_has_error(m_connection) == 0) {
        return;
    }
    // Set before the signal, so that a listener calling back finds isAvailable() false and the
    // loss is told once. The connection itself is kept until the destructor.
    m_lost = true;
    if (m_notifier) {
        // A socket whose other end has closed stays readable, so the notifier would otherwise fire
        // on every turn of the loop.
        m_notifier->setEnabled(false);
    }
    // A listener decides what the loss means and says so; without one, the loss is logged here.
    if (!isSignalConnected(QMetaMethod::fromSignal(&X11Connection::connectionLost))) {
        x11Log().error(QStringLiteral("The X connection was lost: keys, windows and posting are unavailable"));
    }
    emit connectionLost();
}

} // namespace tessarune
