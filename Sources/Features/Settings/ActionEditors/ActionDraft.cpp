/*
 * Converts between an action and the flat set of fields that the editors write. Loading spreads a
 * payload over its kind's fields, and building reads back only the fields of the current kind,
 * checking that they are complete. Building leaves the draft unchanged, so a refused draft keeps
 * all that was typed.
 */
#include "Features/Settings/ActionEditors/ActionDraft.hpp"

#include "Utilities/BlankTrim.hpp"
#include "Utilities/Overloaded.hpp"

namespace tessarune {

ActionDraft ActionDraft::of(const Action& action) {
    ActionDraft draft;
    draft.load(action);
    return draft;
}

void ActionDraft::load(const Action& action) {
    kind = action.kind();
    // The visit has no catch-all, so a new payload type fails to compile until it has a lambda
    // here. It also needs a case in build(), where a missing one would end at the final return and
    // form nothing.
    std::visit(Overloaded{
                   [&](const Action::Keystroke& p) { combo = p.combo; },
                   [&](const Action::Text& p) { textValue = p.text; },
                   [&](const Action::UrlOpen& p) { urlValue = p.url; },
                   [&](const Action::AppLaunch& p) { appBundleID = p.bundleID; },
                   [&](const Action::OpenMenu& p) { openMenuID = p.menuID; },
                   [&](const Action::WindowManagement& p) { windowOp = p.op; },
                   [&](const Action::SystemAction& p) { systemOp = p.op; },
                   [&](const Action::Macro& p) { macroSteps = p.steps; },
                   [&](const Action::OpenRing&) {},
                   [&](const Action::DeviceControl& p) {
                       // All three are written together, so loading a device without an address
                       // also clears the address of the one before.
                       deviceName = p.spec.name;
                       deviceBTAddress = p.spec.btAddress;
                       deviceOp = p.spec.op;
                   },
                   [&](const Action::RunShortcut& p) {
                       recipeName = p.name;
                       recipePassClipboard = p.passClipboard;
                   },
                   [&](const Action::WifiConnect& p) { wifiSSID = p.ssid; },
                   [&](const Action::OpenShortcutFolder& p) { shortcutFolder = p.folder; },
               },
               action.payload());
}

QString ActionDraft::trimmedUrl() const {
    return trimBlanks(urlValue);
}

bool ActionDraft::urlIsUnreadable() const {
    // Emptiness is tested on the raw text and validity on the trimmed one: an untouched field is
    // no error, but a field of three spaces is.
    return !urlValue.isEmpty() && !Action::isValidUrl(trimmedUrl());
}

std::optional<Action> ActionDraft::build(EmptyText emptyText) const {
    // The action is made inside a callable so that its factory runs only for a non-empty value.
    const auto unlessEmpty = [](const QString& value, auto make) -> std::optional<Action> {
        return value.isEmpty() ? std::nullopt : std::optional<Action>(make());
    };
    switch (kind) {
    case Action::Kind::keystroke:
        return combo ? std::optional(Action::keystroke(*combo)) : std::nullopt;
    case Action::Kind::text:
        // Only this kind looks at emptyText, and only for a text with no characters at all; a
        // single space forms an action in both modes.
        if (emptyText == EmptyText::formsNone && textValue.isEmpty()) {
            return std::nullopt;
        }
        return Action::text(textValue);
    case Action::Kind::urlOpen: {
        // The same trimmed string is checked and stored, so what passed the check is what the
        // action holds.
        const QString url = trimmedUrl();
        return Action::isValidUrl(url) ? std::optional(Action::urlOpen(url)) : std::nullopt;
    }
    case Action::Kind::appLaunch:
        return unlessEmpty(appBundleID, [&] { return Action::appLaunch(appBundleID); });
    case Action::Kind::openMenu:
        return openMenuID ? std::optional(Action::openMenu(*openMenuID)) : std::nullopt;
    // The two operations have defaults and a macro may have zero steps, so neither these kinds nor
    // openRing can be incomplete.
    case Action::Kind::windowManagement:
        return Action::windowManagement(windowOp);
    case Action::Kind::systemAction:
        return Action::systemAction(systemOp);
    case Action::Kind::macro:
        return Action::macro(macroSteps);
    case Action::Kind::openRing:
        return Action::openRing();
    case Action::Kind::deviceControl: {
        // Built before the checks because the spec itself tells whether it needs an address. An
        // address that is present but empty passes; only an absent one is refused.
        const DeviceControlSpec spec{deviceName, deviceBTAddress, deviceOp};
        if (deviceName.isEmpty() || (spec.requiresBTAddress() && !deviceBTAddress)) {
            return std::nullopt;
        }
        return Action::deviceControl(spec);
    }
    case Action::Kind::runShortcut:
        return unlessEmpty(recipeName, [&] { return Action::runShortcut(recipeName, recipePassClipboard); });
    case Action::Kind::wifiConnect:
        return unlessEmpty(wifiSSID, [&] { return Action::wifiConnect(wifiSSID); });
    case Action::Kind::openShortcutFolder:
        return unlessEmpty(shortcutFolder, [&] { return Action::openShortcutFolder(shortcutFolder); });
    }
    return std::nullopt;
}

} // namespace tessarune
