#pragma once

#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/KeyGrabOwners.hpp"

#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace tessarune {

class X11Connection;
struct X11Error;

// Global key and button grabs on the root window of the program's X connection. Each combination is
// grabbed with every state of the locking modifiers (Lock, and NumLock, ScrollLock and Mode_switch
// where the keyboard maps them to a modifier), so it works whatever their state; when a keyboard
// change moves them to other modifiers the grabs follow. Holding a key gives repeats (XKB's
// detectable auto-repeat) and one release at the end. A hold whose release never reached us (the
// keyboard grab ended early, the keyboard went away) ends with a release as soon as a press shows it
// is over; while the connection holds the whole keyboard no release can go elsewhere, and a press of
// a held key is its repeat however late it comes.
// Every grab is asynchronous: the server never freezes the keyboard or the pointer waiting for this
// program, so a stalled main thread cannot stop the rest of the desktop's input.
class KeyGrabTable final : public QObject, public GlobalKeyGrabs {
    Q_OBJECT
public:
    explicit KeyGrabTable(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~KeyGrabTable() override;

    KeyGrabResult grabKey(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context, Handler handler,
                          KeyGrabOptions options) override;
    KeyGrabResult grabButton(std::int64_t button, std::uint64_t modifierFlags, QObject* context,
                             ButtonHandler handler) override;
    // Every grab of the button on the root steps aside while XTest posts the click, and is taken
    // again after it; the server handles the connection's requests in order, so the posted events
    // have gone to the window under the pointer by then.
    bool replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) override;
    // Waits for the server to answer, so that every event it made before then has been read.
    void takeInPendingEvents() override;
    void ungrab(KeyGrabId id) override;
    bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const override;
    bool isButtonGrabbed(std::int64_t button, std::uint64_t modifierFlags) const override;
    bool reportsHolds() const override;

    // Whether the server honours detectable auto-repeat (otherwise a hold gives release/press pairs).
    bool hasDetectableAutoRepeat() const { return m_detectableAutoRepeat; }

    // The modifier masks one combination is grabbed with: as given, and with every mix of Lock and
    // the locking modifiers in `lockMasks` (NumLock, ScrollLock, Mode_switch).
    static std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, std::uint16_t lockMasks);
    // The modifiers of an event's state that make up a combination: without Lock, the locking
    // modifiers and buttons.
    static std::uint16_t combinationModifiers(std::uint16_t state, std::uint16_t lockMasks);
    // The locking modifiers of a keyboard: the masks of NumLock, ScrollLock and Mode_switch, less any
    // bit a combination is made of (Shift, Control, Mod1, Mod4).
    static std::uint16_t lockingModifiers(std::uint16_t numLock, std::uint16_t scrollLock, std::uint16_t modeSwitch);
    // Whether a press of a key that is held continues the hold (a repeat), given the time since the
    // key's last event. A repeat comes at most the repeat delay after the last event, and only for a
    // key that repeats; a press beyond that means the release was lost.
    static bool continuesHold(std::uint32_t sinceLastEventMs, bool keyRepeats, std::uint16_t repeatDelayMs,
                              std::uint16_t repeatIntervalMs);

private:
    struct XCombination {
        xcb_keycode_t keycode = 0; // the X button number for a button
        std::uint16_t modifiers = 0;
        bool button = false;
        bool operator==(const XCombination&) const = default;
    };
    struct Grab {
        XCombination combination;
        ButtonHandler handler;
        QPointer<QObject> context;
        QMetaObject::Connection contextConnection;
    };

    struct Held {
        KeyGrabId id = 0;
        xcb_timestamp_t lastEvent = 0;
    };
    struct RepeatControls {
        bool enabled = true;
        std::uint16_t delayMs = 660;
        std::uint16_t intervalMs = 40;
        std::array<std::uint8_t, 32> perKey = [] { // one bit per keycode; until read, every key repeats
            std::array<std::uint8_t, 32> all{};
            all.fill(0xff);
            return all;
        }();
    };

    static std::optional<XCombination> translate(std::uint16_t macKeyCode, std::uint64_t modifierFlags);
    std::optional<KeyGrabId> findGrab(const XCombination& combination) const;
    std::vector<std::uint16_t> grabVariants(const XCombination& combination, const std::vector<std::uint16_t>& masks,
                                            std::optional<X11Error>& failure);
    void ungrabVariants(const XCombination& combination, const std::vector<std::uint16_t>& masks);
    void ungrabVariant(const XCombination& combination, std::uint16_t mask);
    void handleEvent(const xcb_generic_event_t* event);
    void keyboardChanged();
    void readRepeatControls();
    bool keyRepeats(xcb_keycode_t keycode) const;
    // Ends the holds of keys other than `pressed` that are no longer down.
    void endHoldsLetGo(xcb_keycode_t pressed);
    void deliver(KeyGrabId id, KeyGrabEvent event, QPoint position = {}, std::uint32_t serverTimeMS = 0);
    void handleKey(const xcb_key_press_event_t* key, bool press);
    void handleButton(const xcb_button_press_event_t* button, bool press);
    KeyGrabResult add(const XCombination& combination, QObject* context, ButtonHandler handler, bool takesPrecedence,
                      const QString& what);

    std::shared_ptr<X11Connection> m_connection;
    std::map<KeyGrabId, Grab> m_grabs;
    KeyGrabOwners<XCombination> m_owners;
    std::map<xcb_keycode_t, Held> m_held; // keys pressed on a grab and not yet released
    std::map<xcb_button_t, KeyGrabId> m_pressedButtons; // buttons pressed on a grab and not yet released
    RepeatControls m_repeat;
    KeyGrabId m_nextId = 1;
    std::uint16_t m_lockMasks = 0;
    bool m_detectableAutoRepeat = false;
};

} // namespace tessarune
