#pragma once

#include "Platform/GlobalKeyGrabs.hpp"
#include "Platform/KeyGrabOwners.hpp"

#include <QSet>

#include <map>

namespace tessarune {

// An in-memory grab table with the live one's rules (one user per combination, one more that takes
// precedence, release on ungrab or when the context goes). `takenElsewhere` scripts combinations
// another application holds; fire() plays a key event to the grab of a combination.
class FakeKeyGrabs final : public QObject, public GlobalKeyGrabs {
    Q_OBJECT
public:
    struct Combination {
        std::uint16_t keyCode;
        std::uint64_t flags;
        bool operator==(const Combination&) const = default;
    };

    bool available = true;
    bool holds = true; // what reportsHolds() answers while available
    std::vector<Combination> takenElsewhere;

    KeyGrabResult grabDeciding(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                               DecidingHandler handler, KeyGrabOptions options) override;
    void ungrab(KeyGrabId id) override;
    bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const override;
    bool reportsHolds() const override { return available && holds; }

    // The handler's answer (a throwing handler's event is swallowed, as live); none when nothing
    // holds the combination.
    std::optional<KeyGrabAnswer> fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags, KeyGrabEvent event);
    // One entry per grabbed combination.
    std::vector<Combination> grabbed() const;

private:
    struct Grab {
        Combination combination;
        DecidingHandler handler;
        QMetaObject::Connection contextConnection;
    };

    std::map<KeyGrabId, Grab> m_grabs;
    KeyGrabOwners<Combination> m_owners;
    KeyGrabId m_nextId = 1;
};

} // namespace tessarune
