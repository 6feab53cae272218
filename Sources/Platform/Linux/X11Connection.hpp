#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace tessarune {

// One X protocol error, as the server reported it.
struct X11Error {
    std::uint8_t code = 0;
    std::uint8_t majorOpcode = 0;
    std::uint16_t minorOpcode = 0;
    std::uint32_t resourceId = 0;
    std::uint16_t sequence = 0;

    static constexpr std::uint8_t badAccess = 10;

    // "BadAccess" and the like; the number for codes of extensions.
    QString name() const;
};

// The program's own connection to the X server, read from the Qt main loop. X errors are logged and
// handed to whoever made the request; none of them ends the process. Without $DISPLAY (a Wayland
// session without X included) there is no connection and everything built on it reports unavailable.
class X11Connection : public QObject {
    Q_OBJECT
public:
    // Connects to `displayName`, or to $DISPLAY when none is given.
    explicit X11Connection(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11Connection() override;

    bool isAvailable() const;
    // Null when unavailable.
    xcb_connection_t* xcb() const { return m_connection; }
    xcb_window_t rootWindow() const { return m_root; }

    // Interned once (the ones the program uses all together when connecting); XCB_ATOM_NONE when
    // unavailable.
    xcb_atom_t atom(const QByteArray& name);

    // Waits for the outcome of a checked request; an error is logged (naming `what`) and returned.
    std::optional<X11Error> check(xcb_void_cookie_t cookie, const char* what);
    // Logs and frees the error of a reply request (null passes through as "no error").
    std::optional<X11Error> takeError(xcb_generic_error_t* error, const char* what);

    // The keyboard as last read: read when connecting and again after each mapping change (core
    // MappingNotify, XKB new-keyboard and map notifications), so asking costs no round trip.
    // The keycodes of each of the eight modifiers (Shift, Lock, Control, Mod1 ... Mod5).
    const std::array<std::vector<xcb_keycode_t>, 8>& modifierKeycodes() const { return m_modifierKeycodes; }
    // The modifier bit that NumLock sets; 0 when no key gives NumLock.
    std::uint16_t numLockMask() const { return m_numLockMask; }
    // The modifier bits that ScrollLock and Mode_switch set; 0 when no key gives them.
    std::uint16_t scrollLockMask() const { return m_scrollLockMask; }
    std::uint16_t modeSwitchMask() const { return m_modeSwitchMask; }
    // The first event number of XKB; 0 when the server lacks XKB.
    std::uint8_t xkbEventBase() const { return m_xkbEventBase; }
    // The major opcode of XInput (its generic events carry it); 0 when the server lacks it.
    std::uint8_t xinputOpcode() const;
    // Whether the server speaks XInput 2.2 (announced once; XInput2 requests need it first).
    bool hasXInput2();

    // XInput2 raw events selected on the root window. One client has one selection per window, so
    // every user adds its bits under a key of its own and the union is what the server gets.
    void setRootRawEventMask(const void* user, std::uint32_t mask);

    // While set, the key grabs of this connection hand no key press to their handlers: a recorder has
    // taken the whole keyboard and records bound combinations instead.
    void setKeyPressesClaimed(bool claimed) { m_keyPressesClaimed = claimed; }
    bool keyPressesClaimed() const { return m_keyPressesClaimed; }
    // While set, this connection has the whole keyboard (a capture's grab): every key's release
    // comes here, so a press of a key still held can only be its repeat.
    void setHoldsKeyboard(bool holds) { m_holdsKeyboard = holds; }
    bool holdsKeyboard() const { return m_holdsKeyboard; }

    void flush();
    // Returns once the server has handled everything sent so far; false when the connection is gone.
    bool sync();

    // Reads what has arrived and dispatches it (also done by the main loop on its own).
    void processPendingEvents();

signals:
    // Every event of the connection except errors. Connect directly: the pointer lives for the call.
    void eventReceived(const xcb_generic_event_t* event);
    // An error of a request nobody waited for.
    void errorReceived(const tessarune::X11Error& error);
    // Once, when the connection breaks; logged here only while nobody listens.
    void connectionLost();
    // The keyboard mapping or its controls changed; modifierKeycodes() and numLockMask() already
    // tell the new state. Several notifications in a row give one signal.
    void keyboardChanged();

private:
    void dispatch(xcb_generic_event_t* event);
    // Dispatches what xcb has already read, if anything, without reading the socket.
    void dispatchQueuedEvents();
    void checkConnection();
    void scheduleDrain();
    void internKnownAtoms();
    void setUpKeyboard();
    void readKeyboardMapping();
    void noteKeyboardChange(const xcb_generic_event_t* event);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    std::array<std::vector<xcb_keycode_t>, 8> m_modifierKeycodes;
    std::uint16_t m_numLockMask = 0;
    std::uint16_t m_scrollLockMask = 0;
    std::uint16_t m_modeSwitchMask = 0;
    std::uint8_t m_xkbEventBase = 0;
    bool m_lost = false;
    bool m_keyPressesClaimed = false;
    bool m_holdsKeyboard = false;
    bool m_drainScheduled = false;
    bool m_keyboardRereadScheduled = false;
    std::optional<bool> m_xinput2;
    QHash<const void*, std::uint32_t> m_rootRawMasks;
    std::uint32_t m_selectedRootRawMask = 0;
};

} // namespace tessarune
