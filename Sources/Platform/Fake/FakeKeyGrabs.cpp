/*
 * Keeps grabs in two tables that share ids: m_owners settles who may hold a combination and whose
 * id an event goes to, m_grabs holds the handler and the context connection. Keys and buttons are
 * reduced to a normalized Combination and then take the same path, through add when grabbing and
 * through deliver when an event is played. add and ungrab change both tables together, and deliver
 * relies on that.
 */
#include "Platform/Fake/FakeKeyGrabs.hpp"

#include "Platform/KeyCodeMap.hpp"
#include "Platform/ModifierMap.hpp"

#include <algorithm>
#include <utility>

namespace tessarune {

namespace {

// Only the four modifier bits make a combination, as for the live table.
FakeKeyGrabs::Combination normalized(std::uint16_t keyCode, std::uint64_t flags) {
    // The round trip through the X mask drops the other flag bits, so combinations that differ
    // only in those compare equal.
    return {keyCode, ModifierMap::flagsFromXMask(ModifierMap::xMask(flags)), false};
}

FakeKeyGrabs::Combination normalizedButton(std::int64_t button, std::uint64_t flags) {
    // The last field keeps button 2 apart from key code 2.
    return {static_cast<std::uint16_t>(button), ModifierMap::flagsFromXMask(ModifierMap::xMask(flags)), true};
}

} // namespace

KeyGrabResult FakeKeyGrabs::grabKey(std::uint16_t macKeyCode, std::uint64_t modifierFlags, QObject* context,
                                    Handler handler, KeyGrabOptions options) {
    if (!available) {
        return {0, KeyGrabRefusal::unavailable};
    }
    if (!KeyCodeMap::xKeycode(macKeyCode)) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    ButtonHandler wrapped;
    // An empty handler stays empty, so that deliver can skip it; a wrapper around it would look
    // callable.
    if (handler) {
        wrapped = [handler = std::move(handler)](KeyGrabEvent event, QPoint, std::uint32_t) { handler(event); };
    }
    return add(normalized(macKeyCode, modifierFlags), context, std::move(wrapped), options.takesPrecedence);
}

KeyGrabResult FakeKeyGrabs::grabButton(std::int64_t button, std::uint64_t modifierFlags, QObject* context,
                                       ButtonHandler handler) {
    if (!available) {
        return {0, KeyGrabRefusal::unavailable};
    }
    // A combination stores the button in 16 bits: 65538 would be narrowed to 2 and share that
    // button's grab.
    if (button < 0 || button > 0xffff) {
        return {0, KeyGrabRefusal::unsupportedCombination};
    }
    return add(normalizedButton(button, modifierFlags), context, std::move(handler), false);
}

KeyGrabResult FakeKeyGrabs::add(const Combination& combination, QObject* context, ButtonHandler handler,
                                bool takesPrecedence) {
    if (!m_owners.canAdd(combination, takesPrecedence)) {
        return {0, KeyGrabRefusal::alreadyGrabbed};
    }
    // Other applications' grabs matter only to the first user here. Once the combination is held,
    // a second user who takes precedence is not refused for them.
    if (!m_owners.hasUsers(combination)
        && std::any_of(takenElsewhere.begin(), takenElsewhere.end(), [&](const Combination& taken) {
               // Scripted combinations are normalized too, so extra flag bits in them do not
               // prevent a match.
               return (taken.button ? normalizedButton(taken.keyCode, taken.flags)
                                    : normalized(taken.keyCode, taken.flags))
                      == combination;
           })) {
        return {0, KeyGrabRefusal::grabbedByAnotherClient};
    }
    // Reached only after every refusal, so a refused grab uses up no id; ids start at 1 and
    // refusals carry 0.
    const KeyGrabId id = m_nextId++;
    m_owners.add(id, combination, takesPrecedence);
    Grab& entry = m_grabs[id];
    entry.combination = combination;
    entry.handler = std::move(handler);
    if (context != nullptr) {
        // A grab ends with its context, so the handler is not called for a context that has been
        // destroyed.
        entry.contextConnection = connect(context, &QObject::destroyed, this, [this, id] { ungrab(id); });
    }
    return {id, std::nullopt};
}

bool FakeKeyGrabs::replayClick(KeyGrabId id, QPoint pressedAt, QPoint releasedAt) {
    const auto grab = m_grabs.find(id);
    // Only a button grab can give a click back; a key grab's id is turned down like an unknown
    // one.
    if (!available || grab == m_grabs.end() || !grab->second.combination.button) {
        return false;
    }
    replays.push_back({grab->second.combination.keyCode, pressedAt, releasedAt});
    return true;
}

void FakeKeyGrabs::ungrab(KeyGrabId id) {
    // An unknown or already released id does nothing, so ungrabbing twice is harmless.
    if (auto found = m_grabs.find(id); found != m_grabs.end()) {
        // Otherwise a long-lived context would keep a connection for each grab it had released.
        disconnect(found->second.contextConnection);
        m_grabs.erase(found);
        m_owners.remove(id);
    }
}

bool FakeKeyGrabs::isGrabbed(std::uint16_t macKeyCode, std::uint64_t modifierFlags) const {
    return m_owners.owner(normalized(macKeyCode, modifierFlags)).has_value();
}

bool FakeKeyGrabs::isButtonGrabbed(std::int64_t button, std::uint64_t modifierFlags) const {
    return m_owners.owner(normalizedButton(button, modifierFlags)).has_value();
}

bool FakeKeyGrabs::fire(std::uint16_t macKeyCode, std::uint64_t modifierFlags, KeyGrabEvent event) {
    // The position and time are placeholders, which the wrapper made in grabKey discards.
    return deliver(normalized(macKeyCode, modifierFlags), event, {}, 0);
}

bool FakeKeyGrabs::fireButton(std::int64_t button, std::uint64_t modifierFlags, KeyGrabEvent event, QPoint position,
                              std::optional<std::uint32_t> serverTimeMS) {
    return deliver(normalizedButton(button, modifierFlags), event, position,
                   serverTimeMS.value_or(static_cast<std::uint32_t>(m_clock.elapsed())));
}

void FakeKeyGrabs::queueButton(std::int64_t button, std::uint64_t modifierFlags, KeyGrabEvent event, QPoint position,
                               std::uint32_t serverTimeMS) {
    m_queued.push_back({button, modifierFlags, event, position, serverTimeMS});
}

void FakeKeyGrabs::takeInPendingEvents() {
    // A handler may queue more: those wait for the next call.
    for (const Queued& queued : std::exchange(m_queued, {})) {
        // The owner is looked up now, not at queueing time, so an event whose grab has since been
        // released reaches nobody.
        deliver(normalizedButton(queued.button, queued.modifierFlags), queued.event, queued.position,
                queued.serverTimeMS);
    }
}

bool FakeKeyGrabs::deliver(const Combination& combination, KeyGrabEvent event, QPoint position,
                           std::uint32_t serverTimeMS) {
    const auto id = m_owners.owner(combination);
    if (!id) {
        return false;
    }
    // A copy, because the handler may ungrab its own id and so erase the stored one while it runs.
    const ButtonHandler handler = m_grabs.at(*id).handler;
    if (handler) {
        try {
            handler(event, position, serverTimeMS);
        } catch (...) {
        }
    }
    return true;
}

std::vector<FakeKeyGrabs::Combination> FakeKeyGrabs::grabbed() const {
    return m_owners.combinations();
}

} // namespace tessarune
