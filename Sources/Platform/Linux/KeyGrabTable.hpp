#pragma once

#include "Platform/GlobalKeyGrabs.hpp"

#include <QObject>
#include <QPointer>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <vector>

namespace tessarune {

class X11Connection;

// Global key grabs on the root window of the program's X connection. Each combination is grabbed
// with and without Lock and NumLock, so it works whatever their state. Holding a key gives repeats
// (XKB's detectable auto-repeat) and one release at the end.
class KeyGrabTable final : public QObject, public GlobalKeyGrabs {
    Q_OBJECT
public:
    explicit KeyGrabTable(std::shared_ptr<X11Connection> connection, QObject* parent = nullptr);
    ~KeyGrabTable() override;

    KeyGrabResult grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                       Handler handler) override;
    void ungrab(KeyGrabId id) override;
    bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const override;

    // Whether the server honours detectable auto-repeat (otherwise a hold gives release/press pairs).
    bool hasDetectableAutoRepeat() const { return m_detectableAutoRepeat; }

    // The modifier masks one combination is grabbed with: as given, with Lock, with NumLock, with both.
    static std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, std::uint16_t numLockMask);
    // The modifiers of an event's state that make up a combination: without Lock, NumLock and buttons.
    static std::uint16_t combinationModifiers(std::uint16_t state, std::uint16_t numLockMask);

private:
    struct XCombination {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        bool operator==(const XCombination&) const = default;
    };
    struct Grab {
        XCombination combination;
        Handler handler;
        QPointer<QObject> context;
        QMetaObject::Connection contextConnection;
    };

    static std::optional<XCombination> translate(std::uint16_t macKeyCode, std::uint64_t modifierFlags);
    std::optional<KeyGrabId> findGrab(const XCombination& combination) const;
    void ungrabVariants(const XCombination& combination, const std::vector<std::uint16_t>& masks);
    void handleEvent(const xcb_generic_event_t* event);

    std::shared_ptr<X11Connection> m_connection;
    std::map<KeyGrabId, Grab> m_grabs;
    std::map<xcb_keycode_t, KeyGrabId> m_held; // keys pressed on a grab and not yet released
    KeyGrabId m_nextId = 1;
    std::uint16_t m_numLockMask = 0;
    bool m_detectableAutoRepeat = false;
};

} // namespace tessarune
