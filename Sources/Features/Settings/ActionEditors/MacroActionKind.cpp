/*
 * Translates between the kinds offered for a macro step and the actions they stand for. Going
 * forward, defaultAction gives each kind a starting action; going back, from looks only at the
 * action's kind and drops the payload. The symbol and the unavailable reason are found by building
 * a default action and asking for its action kind, so they follow whatever pairing defaultAction
 * sets.
 */
#include "Features/Settings/ActionEditors/MacroActionKind.hpp"

#include "Data/Models/WindowOp.hpp"
#include "Features/Settings/ActionEditors/ActionKind.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune::MacroActionKinds {

std::optional<MacroActionKind> fromRawValue(const QString& rawValue) {
    return enumFromText<MacroActionKind>(rawValue);
}

QString label(MacroActionKind kind) {
    // data() carries no length, so the text must end in a null character; the table's entries are
    // string literals, which do.
    return L(rawText(kind).data());
}

// The symbol of the action kind the macro kind stands for.
QString symbol(MacroActionKind kind) {
    return ActionKinds::symbol(ActionKinds::of(defaultAction(kind)));
}

std::optional<QString> unavailableReason(MacroActionKind kind) {
    return ActionKinds::unavailableReason(ActionKinds::of(defaultAction(kind)));
}

// Keep this in step with from: each kind's default action must map back to that kind. For example,
// url gives a urlOpen action, which from turns into url again.
Action defaultAction(MacroActionKind kind) {
    switch (kind) {
    case MacroActionKind::keystroke:
        return Action::keystroke(KeyCombo(0, 0));
    case MacroActionKind::text:
        return Action::text(QString());
    case MacroActionKind::url:
        return Action::urlOpen(QStringLiteral("https://"));
    case MacroActionKind::appLaunch:
        return Action::appLaunch(QString());
    case MacroActionKind::windowManagement:
        return Action::windowManagement(WindowOp::leftHalf);
    case MacroActionKind::systemAction:
        return Action::systemAction(SystemOp::sleep);
    case MacroActionKind::deviceControl:
        // The name is empty and the address is nullopt until a device is chosen; only the
        // operation has a real starting value.
        return Action::deviceControl(DeviceControlSpec{QString(), std::nullopt, DeviceOp::connectAndRouteOutput});
    case MacroActionKind::runShortcut:
        return Action::runShortcut(QString(), false);
    case MacroActionKind::wifiConnect:
        return Action::wifiConnect(QString());
    }
    return Action::emptyKeystroke();
}

MacroActionKind from(const Action& action) {
    switch (action.kind()) {
    case Action::Kind::text:
        return MacroActionKind::text;
    case Action::Kind::urlOpen:
        return MacroActionKind::url;
    case Action::Kind::appLaunch:
        return MacroActionKind::appLaunch;
    case Action::Kind::windowManagement:
        return MacroActionKind::windowManagement;
    case Action::Kind::systemAction:
        return MacroActionKind::systemAction;
    case Action::Kind::deviceControl:
        return MacroActionKind::deviceControl;
    case Action::Kind::runShortcut:
        return MacroActionKind::runShortcut;
    case Action::Kind::wifiConnect:
        return MacroActionKind::wifiConnect;
    // The kinds a macro cannot hold are listed by name instead of under a default, so a newly
    // added action kind can be noticed here.
    case Action::Kind::keystroke:
    case Action::Kind::openMenu:
    case Action::Kind::macro:
    case Action::Kind::openRing:
    case Action::Kind::openShortcutFolder:
        return MacroActionKind::keystroke;
    }
    // Reached only by a value outside the cases above; it gives the same fallback as they do.
    return MacroActionKind::keystroke;
}

} // namespace tessarune::MacroActionKinds
