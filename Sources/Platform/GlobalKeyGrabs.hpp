#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

enum class KeyGrabEvent {
    press,
    repeat, // the key is still held (keys only)
    release,
};

enum class KeyGrabRefusal {
    unavailable,            // no display, or the grab failed for another reason
    unsupportedCombination, // a key or modifier without a counterpart here
    alreadyGrabbed,         // another part of this program holds the combination
    grabbedByAnotherClient, // another application holds it
};

// A short English text for logs.
inline QString keyGrabRefusalText(KeyGrabRefusal refusal) {
    switch (refusal) {
    case KeyGrabRefusal::unavailable:
        return QStringLiteral("no key grabs available");
    case KeyGrabRefusal::unsupportedCombination:
        return QStringLiteral("unsupported combination");
    case KeyGrabRefusal::alreadyGrabbed:
        return QStringLiteral("held by another part of the program");
    case KeyGrabRefusal::grabbedByAnotherClient:
        return QStringLiteral("held by another application");
    }
    return {};
}

using KeyGrabId = std::uint64_t;

struct KeyGrabResult {
    KeyGrabId id = 0; // 0 when refused
    std::optional<KeyGrabRefusal> refusal;

    explicit operator bool() const { return !refusal; }
};

struct KeyGrabOptions {
    // The grab takes the combination from an ordinary user of this program, whose grab waits (and
    // receives nothing) until this one ends; an ordinary grab made while this one holds the
    // combination waits in the same way instead of being refused.
    bool takesPrecedence = false;
};

// Every global key combination and mouse button the program takes goes through this one table, so
// that two users of one combination never collide. Keys are macOS key codes with event-flag
// modifiers; buttons are in the stored numbering (0 left, 1 right, 2 middle, ...).
//
// A grabbed event never reaches an application, and the grabs never stop the keyboard or the pointer
// waiting for this program: whatever the program is doing (busy, paging, stopped in a debugger), the
// rest of the desktop goes on. Whoever must let an application keep its keys gives the grab back
// (ungrab) and takes it again later.
class GlobalKeyGrabs {
public:
    using Handler = std::function<void(KeyGrabEvent)>;
    // A button's press and release, with the pointer's desktop position in device pixels and the
    // server's time of the event in milliseconds (it wraps around: only differences mean anything).
    // The server's times tell how long the user held the button, however late the events are read.
    using ButtonHandler = std::function<void(KeyGrabEvent, QPoint globalPosition, std::uint32_t serverTimeMS)>;

    virtual ~GlobalKeyGrabs() = default;

    // The grab ends with ungrab() or when `context` is destroyed; the handler runs on the main
    // thread. A handler that throws is logged; the event stays taken.
    KeyGrabResult grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context, Handler handler,
                       KeyGrabOptions options = {}) {
        return grabKey(macKeyCode, modifierFlags, context, std::move(handler), options);
    }
    virtual KeyGrabResult grabKey(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                  Handler handler, KeyGrabOptions options) = 0;
    // A mouse button pressed with exactly these modifiers: its press and release (no repeats).
    virtual KeyGrabResult grabButton(std::int64_t button, std::uint64_t modifierFlags, QObject* context,
                                     ButtonHandler handler) = 0;
    // Gives a click that a button grab took to the window under the pointer after all, as if nothing
    // had grabbed it: pressed at `pressedAt` and released at `releasedAt` (desktop device pixels),
    // with the modifiers held now; no grab of this table takes it, and the pointer then goes back to
    // where it is. Call it once the button is up. False when it cannot (no display or posting, an
    // unknown id or a key's).
    virtual bool replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) = 0;
    // Hands the grabs' events the server has already sent to their handlers now, rather than at the
    // loop's next turn: for a decision taken on a timeout, which must see a release that came in time.
    virtual void takeInPendingEvents() = 0;
    // Unknown ids are ignored.
    virtual void ungrab(KeyGrabId id) = 0;
    virtual bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const = 0;
    virtual bool isButtonGrabbed(std::int64_t button, std::uint64_t modifierFlags) const = 0;
    // Whether holds are reported as one press, repeats and one release (false without a display, or
    // when the server cannot tell a repeat from a new press).
    virtual bool reportsHolds() const = 0;

    // While off, a refused grab is not logged: for a caller that tries again and again and says
    // itself what matters.
    void setLogsRefusals(bool on) { m_logsRefusals = on; }
    bool logsRefusals() const { return m_logsRefusals; }

private:
    bool m_logsRefusals = true;
};

} // namespace tessarune
