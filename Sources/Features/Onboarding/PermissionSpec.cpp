#include "Features/Onboarding/PermissionSpec.hpp"

#include "Platform/InputPermissions.hpp"
#include "Utilities/Logging/AppLog.hpp"

namespace tessarune {

namespace {

// X11 has no consent prompt and no settings pane for these: the state depends on what the X server
// offers. Asking is therefore only recorded.
void logRequest(const QString& id, bool granted) {
    AppLog::app().info(QStringLiteral("Permission %1 requested: the X server decides it (currently %2)")
                           .arg(id, granted ? QStringLiteral("granted") : QStringLiteral("missing")));
}

} // namespace

PermissionSpec PermissionSpec::accessibility(std::shared_ptr<InputPermissions> permissions) {
    auto granted = [permissions] { return permissions && permissions->canPostEvents(); };
    return PermissionSpec{
        QStringLiteral("accessibility"),
        QStringLiteral("キー送出"),
        QStringLiteral("keyboard.fill"),
        QStringLiteral("Lurel に割り当てたキー（Ctrl+N など）を前面のアプリへ送るのに必要です。"),
        true,
        granted,
        [granted] { logRequest(QStringLiteral("accessibility"), granted()); },
    };
}

PermissionSpec PermissionSpec::inputMonitoring(std::shared_ptr<InputPermissions> permissions) {
    auto granted = [permissions] { return permissions && permissions->canListen(); };
    return PermissionSpec{
        QStringLiteral("inputMonitoring"),
        QStringLiteral("キー監視"),
        QStringLiteral("dot.radiowaves.left.and.right"),
        QStringLiteral("他のアプリが同じキー（Ctrl+Alt+Shift+Super+P など）を使っていても、Tessarune で先に開けるようにします。"),
        false,
        granted,
        [granted] { logRequest(QStringLiteral("inputMonitoring"), granted()); },
    };
}

std::vector<PermissionSpec> PermissionSpec::all(const std::shared_ptr<InputPermissions>& permissions) {
    return {accessibility(permissions), inputMonitoring(permissions)};
}

} // namespace tessarune
