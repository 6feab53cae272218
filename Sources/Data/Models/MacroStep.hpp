#pragma once

#include "Data/Models/Action.hpp"
#include "Utilities/JsonForward.hpp"

#include <cstdint>

namespace tessarune {

// One step of a macro: an action and the milliseconds to wait before it runs.
struct MacroStep {
    Action action;
    int64_t delayMS = 0;

    // False for the kinds the ring runtime carries out (sub-menus, Shortcut folders, the ring) and
    // for nested macros; the executor skips such steps.
    static bool isAllowed(const Action& action);

    JsonValue toJson() const;
    static MacroStep fromJson(const JsonReader& reader);

    friend bool operator==(const MacroStep&, const MacroStep&) = default;
};

size_t qHash(const MacroStep& step, size_t seed = 0) noexcept;

} // namespace tessarune
