/*
 * Sorts the triggers stored in menus into a keyboard list and a mouse list, and finds the binding
 * for an incoming press in such a list. Menu and trigger order is kept and the first match is
 * returned, so when two menus share a trigger the earlier one wins. Stored and incoming modifiers
 * both pass through normalizedModifiers before they are compared.
 */
#include "Features/LurelRing/Triggers/TriggerBinding.hpp"

#include "Data/Models/KeyboardEvent.hpp"
#include "Data/Models/TriggerRecording.hpp"
#include "Features/LurelRing/Triggers/TriggerLog.hpp"

namespace tessarune {

TriggerBindingPlan::Plan TriggerBindingPlan::bindings(const std::vector<Menu>& menus) {
    Plan plan;
    for (const Menu& menu : menus) {
        for (const Trigger& trigger : menu.triggers) {
            // A plain left or right click would open the ring at every click, grabbed or watched. The
            // recorder refuses it; older or hand-made data may still hold it.
            if (const TriggerKind::Mouse* mouse = trigger.kind().mouseButton();
                mouse != nullptr && TriggerRecording::fromMouse(mouse->button, mouse->modifiersRaw).rejectionReason()) {
                triggerLog().warning(QStringLiteral("[LurelTrigger] menu %1: a plain click of mouse button %2 is no "
                                                    "trigger; left unbound")
                                         .arg(menu.id().toString(QUuid::WithoutBraces))
                                         .arg(mouse->button));
                continue;
            }
            auto& list = trigger.kind().isMouse() ? plan.mouse : plan.hotkeys;
            // The binding holds its own copy of the trigger, so the plan does not depend on the
            // menus afterwards.
            list.push_back(TriggerBinding{menu.id(), trigger});
        }
    }
    return plan;
}

std::uint64_t TriggerMatching::normalizedModifiers(std::uint64_t flags) {
    // A result of 0 means a plain press. Command with Caps Lock on comes out as Command alone.
    return flags & (EventFlags::maskCommand | EventFlags::maskShift | EventFlags::maskAlternate | EventFlags::maskControl);
}

std::optional<TriggerBinding> TriggerMatching::matchHotkey(std::uint16_t keyCode, std::uint64_t modifiers,
                                                           const std::vector<TriggerBinding>& bindings) {
    const std::uint64_t wanted = normalizedModifiers(modifiers);
    for (const TriggerBinding& binding : bindings) {
        const KeyCombo* combo = binding.trigger.kind().hotkeyCombo();
        // The modifiers must be equal, not merely included: Control and Shift with a key does not
        // match a binding for Control with that key. A binding that is no hotkey gives null and is
        // passed over.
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
        // A plain button and the same button with Shift are therefore separate bindings.
        if (mouse != nullptr && mouse->button == button && normalizedModifiers(mouse->modifiersRaw) == wanted) {
            return binding;
        }
    }
    return std::nullopt;
}

} // namespace tessarune
