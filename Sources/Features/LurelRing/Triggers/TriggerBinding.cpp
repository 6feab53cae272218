#include "Features/LurelRing/Triggers/TriggerBinding.hpp"

#include "Data/Models/KeyboardEvent.hpp"

namespace tessarune {

TriggerBindingPlan::Plan TriggerBindingPlan::bindings(const std::vector<Menu>& menus) {
    Plan plan;
    for (const Menu& menu : menus) {
        for (const Trigger& trigger : menu.triggers) {
            auto& list = trigger.kind().isMouse() ? plan.mouse : plan.hotkeys;
            list.push_back(TriggerBinding{menu.id(), trigger});
        }
    }
    return plan;
}

std::uint64_t TriggerMatching::normalizedModifiers(std::uint64_t flags) {
    return flags & (EventFlags::maskCommand | EventFlags::maskShift | EventFlags::maskAlternate | EventFlags::maskControl);
}

std::optional<TriggerBinding> TriggerMatching::matchHotkey(std::uint16_t keyCode, std::uint64_t modifiers,
                                                           const std::vector<TriggerBinding>& bindings) {
    const std::uint64_t wanted = normalizedModifiers(modifiers);
    for (const TriggerBinding& binding : bindings) {
        const KeyCombo* combo = binding.trigger.kind().hotkeyCombo();
        if (combo != nullptr && combo->keyCode() == keyCode && normalizedModifiers(combo->modifiersRaw()) == wanted) {
            return binding;
        }
    }
    return std::nullopt;
}

std::optional<TriggerBinding> TriggerMatching::matchMouse(std::int64_t button, std::uint64_t modifiers,
                                                          const std::vector<TriggerBinding>& bindings) {
    const std::uint64_t wanted = normalizedModifiers(modifiers);
    for (const TriggerBinding& binding : bindings) {
        const TriggerKind::Mouse* mouse = binding.trigger.kind().mouseButton();
        if (mouse != nullptr && mouse->button == button && normalizedModifiers(mouse->modifiersRaw) == wanted) {
            return binding;
        }
    }
    return std::nullopt;
}

} // namespace tessarune
