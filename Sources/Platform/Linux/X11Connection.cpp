#include "Platform/Linux/X11Connection.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdlib>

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

} // namespace

QString X11Error::name() const {
    static constexpr std::array<const char*, 18> names = {
        "Success",  "BadRequest",  "BadValue",    "BadWindow",   "BadPixmap",   "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess",   "BadAlloc",
        "BadColor", "BadGC",       "BadIDChoice", "BadName",     "BadLength",   "BadImplementation"};
    if (code < names.size()) {
        return QString::fromLatin1(names[code]);
    }
    return QStringLiteral("error %1").arg(code);
}

X11Connection::X11Connection(const QByteArray& displayName, QObject* parent) : QObject(parent) {
    const QByteArray display = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (display.isEmpty()) {
        x11Log().info(QStringLiteral("No X display: keys, windows and posting are unavailable"));
        return;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        x11Log().warning(QStringLiteral("Cannot connect to the X display %1").arg(QString::fromLocal8Bit(display)));
        xcb_disconnect(connection);
        return;
    }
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
    m_connection = connection;
    m_root = screens.data->root;

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Connection::processPendingEvents);
}

X11Connection::~X11Connection() {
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
    auto result = takeError(xcb_request_check(m_connection, cookie), what);
    checkConnection();
    return result;
}

std::optional<X11Error> X11Connection::takeError(xcb_generic_error_t* error, const char* what) {
    scheduleDrain();
    if (error == nullptr) {
        return std::nullopt;
    }
    const X11Error result = toError(*error);
    std::free(error);
    logError(result, what);
    return result;
}

std::array<std::vector<xcb_keycode_t>, 8> X11Connection::modifierKeycodes() {
    std::array<std::vector<xcb_keycode_t>, 8> result;
    if (!isAvailable()) {
        return result;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), &error);
    takeError(error, "GetModifierMapping");
    if (reply == nullptr) {
        return result;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            if (const xcb_keycode_t keycode = keycodes[modifier * perModifier + slot]; keycode != 0) {
                result[static_cast<size_t>(modifier)].push_back(keycode);
            }
        }
    }
    std::free(reply);
    return result;
}

std::uint16_t X11Connection::numLockMask() {
    if (!isAvailable()) {
        return 0;
    }
    constexpr xcb_keysym_t numLockKeysym = 0xff7f;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t* numLockKeys = symbols != nullptr ? xcb_key_symbols_get_keycode(symbols, numLockKeysym) : nullptr;
    std::uint16_t mask = 0;
    if (numLockKeys != nullptr) {
        const auto modifiers = modifierKeycodes();
        for (size_t modifier = 0; modifier < modifiers.size(); ++modifier) {
            for (xcb_keycode_t keycode : modifiers[modifier]) {
                for (const xcb_keycode_t* key = numLockKeys; *key != XCB_NO_SYMBOL; ++key) {
                    if (*key == keycode) {
                        mask |= static_cast<std::uint16_t>(1u << modifier);
                    }
                }
            }
        }
    }
    std::free(numLockKeys);
    if (symbols != nullptr) {
        xcb_key_symbols_free(symbols);
    }
    return mask;
}

void X11Connection::flush() {
    if (isAvailable()) {
        xcb_flush(m_connection);
        checkConnection();
    }
}

bool X11Connection::sync() {
    if (!isAvailable()) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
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
    QMetaObject::invokeMethod(this, &X11Connection::processPendingEvents, Qt::QueuedConnection);
}

void X11Connection::processPendingEvents() {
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
    checkConnection();
}

void X11Connection::dispatch(xcb_generic_event_t* event) {
    if (event->response_type == 0) {
        const X11Error error = toError(*reinterpret_cast<xcb_generic_error_t*>(event));
        std::free(event);
        logError(error, "an unchecked request");
        emit errorReceived(error);
        return;
    }
    emit eventReceived(event);
    std::free(event);
}

void X11Connection::checkConnection() {
    if (m_connection == nullptr || m_lost || xcb_connection_has_error(m_connection) == 0) {
        return;
    }
    m_lost = true;
    if (m_notifier) {
        m_notifier->setEnabled(false);
    }
    x11Log().error(QStringLiteral("The X connection was lost: keys, windows and posting are unavailable"));
    emit connectionLost();
}

} // namespace tessarune
