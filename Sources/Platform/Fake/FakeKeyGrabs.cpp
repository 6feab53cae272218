#include "Platform/Fake/FakeKeyGrabs.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/ModifierMap.hpp"

#include <algorithm>

namespace tessarune {

namespace {

// Only the four modifier bits make a combination, as for the live table.
FakeKeyGrabs::Combination normalized(std::uint16_t keyCode, std::uint64_t flags) {
    return {keyCode, ModifierMap::flagsFromXMask(ModifierMap::xMask(flags))};
}

} // namespace

std::optional<KeyGrabId> FakeKeyGrabs::find(const Combination& combination) const {
    for (const auto& [id, grab] : m_grabs) {
        if (grab.combination == combination) {
            return id;
        }
    }
    return std::nullopt;
}

KeyGrabResult FakeKeyGrabs::grab(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                 Handler handler) {
    if (!available) {
        return {0, KeyGrabRefusal::unavailable};
    }
    if (!KeyCodeMap::xKeycode(macKeyCode)) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    const Combination combination = normalized(macKeyCode, modifierFlags);
    if (find(combination)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    if (std::any_of(takenElsewhere.begin(), takenElsewhere.end(), [&](const Combination& taken) {
            return normalized(taken.keyCode, taken.flags) == combination;
        })) {
        return {0, KeyGrabRefusal::grabbedByAnotherClient};
    }
    const KeyGrabId id = m_nextId++;
    Grab& entry = m_grabs[id];
    entry.combination = combination;
    entry.handler = std::move(handler);
    if (context != nullptr) {
        entry.contextConnection = connect(context, &QObject::destroyed, this, [this, id] { ungrab(id); });
    }
    return {id, std::nullopt};
}

void FakeKeyGrabs::ungrab(KeyGrabId id) {
    if (auto found = m_grabs.find(id); found != m_grabs.end()) {
        disconnect(found->second.contextConnection);
        m_grabs.erase(found);
    }
}

bool FakeKeyGrabs::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    return find(normalized(macKeyCode, modifierFlags)).has_value();
}

bool FakeKeyGrabs::fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags, KeyGrabEvent event) {
    const auto id = find(normalized(macKeyCode, modifierFlags));
    if (!id) {
        return false;
    }
    const Handler handler = m_grabs.at(*id).handler;
    if (handler) {
        handler(event);
    }
    return true;
}

std::vector<FakeKeyGrabs::Combination> FakeKeyGrabs::grabbed() const {
    std::vector<Combination> result;
    for (const auto& [id, grab] : m_grabs) {
        result.push_back(grab.combination);
    }
    return result;
}

} // namespace tessarune
