#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessarune {

enum class KeyGrabEvent {
    press,
    repeat, // the key is still held
    release,
};

// What happens to a grabbed key event once its handler has run.
enum class KeyGrabAnswer {
    swallow,     // no application sees it
    passThrough, // it goes on to the focused application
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

// Every global key combination the program listens to goes through this one table, so that two
// users of one combination never collide. Keys are macOS key codes with event-flag modifiers.
class GlobalKeyGrabs {
public:
    using Handler = std::function<void(KeyGrabEvent)>;
    // Decides at once whether the event is swallowed. Only the press that starts a hold can really
    // pass through (the focused application then receives that hold's repeats and release itself);
    // a hold answered with passThrough is forgotten. The answer for a release is ignored.
    using DecidingHandler = std::function<KeyGrabAnswer(KeyGrabEvent)>;

    virtual ~GlobalKeyGrabs() = default;

    // The grab ends with ungrab() or when `context` is destroyed; the handler runs on the main thread.
    // Every event of the combination is swallowed.
    KeyGrabResult grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context, Handler handler) {
        return grabDeciding(macKeyCode, modifierFlags, context,
                            [handler = std::move(handler)](KeyGrabEvent event) {
                                if (handler) {
                                    handler(event);
                                }
                                return KeyGrabAnswer::swallow;
                            },
                            {});
    }
    // The same, with the handler deciding. A handler that throws has its event swallowed.
    virtual KeyGrabResult grabDeciding(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                       DecidingHandler handler, KeyGrabOptions options) = 0;
    // Unknown ids are ignored.
    virtual void ungrab(KeyGrabId id) = 0;
    virtual bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const = 0;
    // Whether holds are reported as one press, repeats and one release (false without a display, or
    // when the server cannot tell a repeat from a new press).
    virtual bool reportsHolds() const = 0;
};

} // namespace tessarune
