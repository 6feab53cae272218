#pragma once

#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/KeyGrabOwners.hpp"

#include <QElapsedTimer>
#include <QSet>

#include <map>
#include <optional>
#include <vector>

namespace tessarune {

// An in-memory grab table with the live one's rules (one user per combination, one more that takes
// precedence, release on ungrab or when the context goes). `takenElsewhere` scripts combinations
// another application holds; fire() and fireButton() play an event to the grab of a combination, and
// queueButton() keeps one back until takeInPendingEvents() (an event read late). A button event's
// server time is the fake's own clock unless given.
class FakeKeyGrabs final : public QObject, public GlobalKeyGrabs {
    Q_OBJECT
public:
    struct Combination {
        std::uint16_t keyCode; // the button for a button
        std::uint64_t flags;
        bool button = false;
        bool operator==(const Combination&) const = default;
    };

    FakeKeyGrabs() { m_clock.start(); }

    bool available = true;
    bool holds = true; // what reportsHolds() answers while available
    std::vector<Combination> takenElsewhere;
    struct Replay {
        std::int64_t button;
        QPoint pressedAt;
        QPoint releasedAt;
        bool operator==(const Replay&) const = default;
    };
    std::vector<Replay> replays; // every click given back, in order

    KeyGrabResult grabKey(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context, Handler handler,
                          KeyGrabOptions options) override;
    KeyGrabResult grabButton(std::int64_t button, std::uint64_t modifierFlags, QObject* context,
                             ButtonHandler handler) override;
    bool replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) override;
    void takeInPendingEvents() override;
    void ungrab(KeyGrabId id) override;
    bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const override;
    bool isButtonGrabbed(std::int64_t button, std::uint64_t modifierFlags) const override;
    bool reportsHolds() const override { return available && holds; }

    // Whether a grab held the combination (a throwing handler's event is still taken, as live).
    bool fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags, KeyGrabEvent event);
    bool fireButton(std::int64_t button, std::uint64_t modifierFlags, KeyGrabEvent event, QPoint position = {},
                    std::optional<std::uint32_t> serverTimeMS = std::nullopt);
    void queueButton(std::int64_t button, std::uint64_t modifierFlags, KeyGrabEvent event, QPoint position,
                     std::uint32_t serverTimeMS);
    // One entry per grabbed combination.
    std::vector<Combination> grabbed() const;

private:
    KeyGrabResult add(const Combination& combination, QObject* context, ButtonHandler handler, bool takesPrecedence);
    bool deliver(const Combination& combination, KeyGrabEvent event, QPoint position, std::uint32_t serverTimeMS);

    struct Grab {
        Combination combination;
        ButtonHandler handler;
        QMetaObject::Connection contextConnection;
    };

    struct Queued {
        std::int64_t button;
        std::uint64_t modifierFlags;
        KeyGrabEvent event;
        QPoint position;
        std::uint32_t serverTimeMS;
    };

    std::map<KeyGrabId, Grab> m_grabs;
    std::vector<Queued> m_queued;
    QElapsedTimer m_clock;
    KeyGrabOwners<Combination> m_owners;
    KeyGrabId m_nextId = 1;
};

} // namespace tessarune
