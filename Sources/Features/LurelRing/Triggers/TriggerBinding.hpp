#pragma once

#include "Data/Models/Menu.hpp"
#include "Data/Models/Trigger.hpp"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarune {

// One trigger of one menu, as the trigger sources see it.
struct TriggerBinding {
    QUuid menuID;
    Trigger trigger;

    bool operator==(const TriggerBinding&) const = default;
};

namespace TriggerBindingPlan {

struct Plan {
    std::vector<TriggerBinding> hotkeys;
    std::vector<TriggerBinding> mouse;
};

// Menus in order, and each menu's triggers in order.
Plan bindings(const std::vector<Menu>& menus);

} // namespace TriggerBindingPlan

namespace TriggerMatching {

// Only Command, Shift, Option and Control count; Caps Lock, Function and the rest are dropped.
std::uint64_t normalizedModifiers(std::uint64_t flags);
// The first binding in list order for this key and these modifiers.
std::optional<TriggerBinding> matchHotkey(std::uint16_t keyCode, std::uint64_t modifiers,
                                          const std::vector<TriggerBinding>& bindings);
std::optional<TriggerBinding> matchMouse(std::int64_t button, std::uint64_t modifiers,
                                         const std::vector<TriggerBinding>& bindings);

} // namespace TriggerMatching

} // namespace tessarune
