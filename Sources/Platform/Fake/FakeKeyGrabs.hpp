#pragma once

#include "Platform/GlobalKeyGrabs.hpp"

#include <QSet>

#include <map>

namespace tessarune {

// An in-memory grab table with the live one's rules (one user per combination, release on ungrab or
// when the context goes). `takenElsewhere` scripts combinations another application holds; fire()
// plays a key event to the grab of a combination.
class FakeKeyGrabs final : public QObject, public GlobalKeyGrabs {
    Q_OBJECT
public:
    struct Combination {
        std::uint16_t keyCode;
        std::uint64_t flags;
        bool operator==(const Combination&) const = default;
    };

    bool available = true;
    std::vector<Combination> takenElsewhere;

    KeyGrabResult grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                       Handler handler) override;
    void ungrab(KeyGrabId id) override;
    bool isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const override;

    // False when nothing holds the combination.
    bool fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags, KeyGrabEvent event);
    std::vector<Combination> grabbed() const;

private:
    struct Grab {
        Combination combination;
        Handler handler;
        QMetaObject::Connection contextConnection;
    };
    std::optional<KeyGrabId> find(const Combination& combination) const;

    std::map<KeyGrabId, Grab> m_grabs;
    KeyGrabId m_nextId = 1;
};

} // namespace tessarune
