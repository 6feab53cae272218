#include "Features/Onboarding/PermissionSpec.hpp"

#include "Platform/InputPermissions.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

// X11 has no consent prompt and no settings pane for these: the state depends on what the X server
// offers, so there is nothing to ask and no request.

PermissionSpec PermissionSpec::accessibility(std::shared_ptr<InputPermissions> permissions) {
    auto granted = [permissions] { return permissions && permissions->canPostEvents(); };
    return PermissionSpec{
        QStringLiteral("accessibility"),
        L("キー送出"),
        QStringLiteral("keyboard.fill"),
        L("Lurel に割り当てたキー（Ctrl+N など）を前面のアプリへ送るのに必要です。"),
        true,
        granted,
        {},
    };
}

PermissionSpec PermissionSpec::inputMonitoring(std::shared_ptr<InputPermissions> permissions) {
    auto granted = [permissions] { return permissions && permissions->canListen(); };
    return PermissionSpec{
        QStringLiteral("inputMonitoring"),
        L("キー監視"),
        QStringLiteral("dot.radiowaves.left.and.right"),
        L("他のアプリが同じキー（Ctrl+Alt+Shift+Super+P など）を使っていても、Tessarune で先に開けるようにします。"),
        false,
        granted,
        {},
    };
}

std::vector<PermissionSpec> PermissionSpec::all(const std::shared_ptr<InputPermissions>& permissions) {
    return {accessibility(permissions), inputMonitoring(permissions)};
}

} // namespace tessarune
