/*
 * Derives the texts of a saved action's row from the action's kind and payload. The type label and
 * the mono flag depend on the kind alone, while the value text tries one payload type after
 * another and returns at the first match. The spoken text combines the action's own name with that
 * label and value, so what is heard follows what the row shows. Nothing is cached: each call works
 * from the action it is given.
 */
#include "Features/Settings/ActionEditors/LibrarySummary.hpp"

#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

namespace LibrarySummary {

QString symbol(const Action& action) {
    return ActionKinds::symbol(action.kind());
}

// The switch has no default, so compilers that warn about unhandled enumerators can point here
// when a kind is added.
QString typeLabel(const Action& action) {
    switch (action.kind()) {
    case Action::Kind::keystroke: return L("ショートカット");
    case Action::Kind::text: return L("テキスト");
    case Action::Kind::urlOpen: return L("URL を開く");
    case Action::Kind::appLaunch: return L("アプリ起動");
    case Action::Kind::openMenu: return L("メニューを開く");
    case Action::Kind::windowManagement: return L("ウィンドウ操作");
    case Action::Kind::systemAction: return L("システム操作");
    case Action::Kind::macro: return L("マクロ");
    case Action::Kind::openRing: return QStringLiteral("Tessa Rune");
    case Action::Kind::deviceControl: return L("デバイス");
    case Action::Kind::runShortcut: return L("ショートカット実行");
    case Action::Kind::wifiConnect: return QStringLiteral("Wi-Fi");
    case Action::Kind::openShortcutFolder: return loc("ショートカットフォルダ");
    }
    return {};
}

QString valueText(const Action& action, DesktopAppIndex* apps) {
    if (const auto* p = action.as<Action::Keystroke>()) {
        return p->combo.displayString();
    }
    if (const auto* p = action.as<Action::Text>()) {
        return p->text;
    }
    if (const auto* p = action.as<Action::UrlOpen>()) {
        return p->url;
    }
    if (const auto* p = action.as<Action::AppLaunch>()) {
        // The index is dereferenced only after the null check, so callers without one still get a
        // usable text.
        return apps != nullptr ? ActionDescription::appName(p->bundleID, *apps) : p->bundleID;
    }
    if (const auto* p = action.as<Action::WindowManagement>()) {
        return OperationNames::displayName(p->op);
    }
    if (const auto* p = action.as<Action::SystemAction>()) {
        return OperationNames::displayName(p->op);
    }
    if (const auto* p = action.as<Action::Macro>()) {
        // Counts the macro's own steps, so three steps give "3" plus the suffix. The separating
        // space is part of the localized key, so a translation has to carry its own.
        return QString::number(p->steps.size()) + L(" ステップ");
    }
    if (const auto* p = action.as<Action::DeviceControl>()) {
        // Both parts are joined unconditionally: a device with an empty name still shows the dash
        // and the operation.
        return p->spec.name + QStringLiteral(" — ") + OperationNames::displayName(p->spec.op);
    }
    if (const auto* p = action.as<Action::RunShortcut>()) {
        return p->name;
    }
    if (const auto* p = action.as<Action::WifiConnect>()) {
        return p->ssid;
    }
    if (const auto* p = action.as<Action::OpenShortcutFolder>()) {
        return p->folder;
    }
    return {}; // opening a menu or the ring shows no value
}

bool valueIsMono(const Action& action) {
    switch (action.kind()) {
    case Action::Kind::keystroke:
    case Action::Kind::urlOpen:
        return true;
    // A kind added later lands here and gives false until it is listed above.
    default:
        return false;
    }
}

QString spokenAction(const SavedAction& action, DesktopAppIndex* apps) {
    // The same index has to be passed on, or an application would be read by its identifier while
    // the row shows its name.
    return spokenEntry(action.name(), typeLabel(action.value()), valueText(action.value(), apps));
}

} // namespace LibrarySummary

} // namespace tessarune
