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

KeyGrabResult FakeKeyGrabs::grabDeciding(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                         DecidingHandler handler, KeyGrabOptions options) {
    if (!available) {
        return {0, KeyGrabRefusal::unavailable};
    }
    if (!KeyCodeMap::xKeycode(macKeyCode)) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    const Combination combination = normalized(macKeyCode, modifierFlags);
    if (!m_owners.canAdd(combination, options.takesPrecedence)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    if (!m_owners.hasUsers(combination)
        && std::any_of(takenElsewhere.begin(), takenElsewhere.end(), [&](const Combination& taken) {
               return normalized(taken.keyCode, taken.flags) == combination;
           })) {
        return {0, KeyGrabRefusal::grabbedByAnotherClient};
    }
    const KeyGrabId id = m_nextId++;
    m_owners.add(id, combination, options.takesPrecedence);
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
        m_owners.remove(id);
    }
}

bool FakeKeyGrabs::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    return m_owners.owner(normalized(macKeyCode, modifierFlags)).has_value();
}

std::optional<KeyGrabAnswer> FakeKeyGrabs::fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags,
                                                KeyGrabEvent event) {
    const auto id = m_owners.owner(normalized(macKeyCode, modifierFlags));
    if (!id) {
        return std::nullopt;
    }
    const DecidingHandler handler = m_grabs.at(*id).handler;
    if (!handler) {
        return KeyGrabAnswer::swallow;
    }
    try {
        return handler(event);
    } catch (...) {
        return KeyGrabAnswer::swallow;
    }
}

std::vector<FakeKeyGrabs::Combination> FakeKeyGrabs::grabbed() const {
    return m_owners.combinations();
}

} // namespace tessarune
