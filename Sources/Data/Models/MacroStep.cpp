/*
 * Decides which actions may be a macro step, and stores a step as its action and delay.
 */
#include "Data/Models/MacroStep.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

bool MacroStep::isAllowed(const Action& action) {
    switch (action.kind()) {
    case Action::Kind::openMenu:
    case Action::Kind::macro:
    case Action::Kind::openShortcutFolder:
    case Action::Kind::openRing:
        return false;
    // Kinds not listed above are allowed, so a new kind that must not run inside a macro has to be
    // added there.
    default:
        return true;
    }
}

JsonValue MacroStep::toJson() const {
    return JsonValue{{"action", action.toJson()}, {"delayMS", delayMS}};
}

MacroStep MacroStep::fromJson(const JsonReader& reader) {
    MacroStep step;
    // fromJson does not consult isAllowed.
    step.action = Action::fromJson(reader.at("action"));
    step.delayMS = reader.integer<int64_t>("delayMS");
    return step;
}

size_t qHash(const MacroStep& step, size_t seed) noexcept {
    return qHashMulti(seed, step.action, step.delayMS);
}

} // namespace tessarune
