#include "Features/Settings/Library/LibraryEditorState.hpp"

#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

namespace tessarune {

namespace LibActionKinds {

const std::vector<LibActionKind>& all() {
    static const std::vector<LibActionKind> kinds = allCases<LibActionKind>();
    return kinds;
}

namespace {
const char* rawLabel(LibActionKind kind) {
    switch (kind) {
    case LibActionKind::keystroke: return "ショートカット";
    case LibActionKind::text: return "テキスト";
    case LibActionKind::url: return "URL を開く";
    case LibActionKind::appLaunch: return "アプリ起動";
    case LibActionKind::windowManagement: return "ウィンドウ操作";
    case LibActionKind::systemAction: return "システム操作";
    case LibActionKind::deviceControl: return "デバイス";
    case LibActionKind::runShortcut: return "ショートカット実行";
    case LibActionKind::wifiConnect: return "Wi-Fi";
    }
    return "ショートカット";
}
} // namespace

QString label(LibActionKind kind) {
    return loc(rawLabel(kind));
}

QString symbol(LibActionKind kind) {
    return MacroActionKinds::symbol(kind);
}

LibActionKind from(const Action& action) {
    return MacroActionKinds::from(action);
}

} // namespace LibActionKinds

SavedActionEditorState SavedActionEditorState::make(const std::optional<SavedAction>& initial) {
    SavedActionEditorState state;
    state.initial = initial;
    if (!initial) {
        return state;
    }
    state.name = initial->name();
    state.group = initial->group().value_or(QString());
    state.icon = initial->icon();
    const Action& value = initial->value();
    state.kind = LibActionKinds::from(value);
    if (const auto* p = value.as<Action::Keystroke>()) {
        state.combo = p->combo;
    } else if (const auto* p = value.as<Action::Text>()) {
        state.textValue = p->text;
    } else if (const auto* p = value.as<Action::UrlOpen>()) {
        state.urlValue = p->url;
    } else if (const auto* p = value.as<Action::AppLaunch>()) {
        state.appBundleID = p->bundleID;
        state.appName = p->bundleID; // the identifier until an application is chosen
    } else if (const auto* p = value.as<Action::WindowManagement>()) {
        state.windowOp = p->op;
    } else if (const auto* p = value.as<Action::SystemAction>()) {
        state.systemOp = p->op;
    } else if (const auto* p = value.as<Action::DeviceControl>()) {
        state.deviceName = p->spec.name;
        state.deviceBTAddress = p->spec.btAddress;
        state.deviceOp = p->spec.op;
    } else if (const auto* p = value.as<Action::RunShortcut>()) {
        state.recipeName = p->name;
        state.recipePassClipboard = p->passClipboard;
    } else if (const auto* p = value.as<Action::WifiConnect>()) {
        state.wifiSSID = p->ssid;
    }
    return state;
}

std::optional<Action> SavedActionEditorState::builtAction() const {
    switch (kind) {
    case LibActionKind::keystroke:
        if (!combo) {
            return std::nullopt;
        }
        return Action::keystroke(*combo);
    case LibActionKind::text:
        if (textValue.isEmpty()) {
            return std::nullopt;
        }
        return Action::text(textValue);
    case LibActionKind::url: {
        const QString url = trimBlanks(urlValue);
        if (!Action::isValidUrl(url)) {
            return std::nullopt;
        }
        return Action::urlOpen(url);
    }
    case LibActionKind::appLaunch:
        if (appBundleID.isEmpty()) {
            return std::nullopt;
        }
        return Action::appLaunch(appBundleID);
    case LibActionKind::windowManagement:
        return Action::windowManagement(windowOp);
    case LibActionKind::systemAction:
        return Action::systemAction(systemOp);
    case LibActionKind::deviceControl: {
        DeviceControlSpec spec{deviceName, deviceBTAddress, deviceOp};
        if (deviceName.isEmpty() || (spec.requiresBTAddress() && !deviceBTAddress)) {
            return std::nullopt;
        }
        return Action::deviceControl(spec);
    }
    case LibActionKind::runShortcut:
        if (recipeName.isEmpty()) {
            return std::nullopt;
        }
        return Action::runShortcut(recipeName, recipePassClipboard);
    case LibActionKind::wifiConnect:
        if (wifiSSID.isEmpty()) {
            return std::nullopt;
        }
        return Action::wifiConnect(wifiSSID);
    }
    return std::nullopt;
}

bool SavedActionEditorState::canSave() const {
    return !trimBlanks(name).isEmpty() && builtAction().has_value();
}

std::optional<SavedAction> SavedActionEditorState::save() const {
    std::optional<Action> action = builtAction();
    if (!action) {
        return std::nullopt;
    }
    const QString trimmedGroup = trimBlanks(group);
    return SavedAction(initial ? initial->id() : QUuid::createUuid(), trimBlanks(name), std::move(*action),
                       trimmedGroup.isEmpty() ? std::nullopt : std::optional(trimmedGroup), icon);
}

SavedTriggerEditorState SavedTriggerEditorState::make(const std::optional<SavedTrigger>& initial) {
    SavedTriggerEditorState state;
    state.initial = initial;
    if (initial) {
        state.name = initial->name();
        state.kind = initial->kind();
        state.operationMode = initial->operationMode();
    }
    return state;
}

bool SavedTriggerEditorState::canSave() const {
    return !trimBlanks(name).isEmpty() && kind.has_value();
}

std::optional<SavedTrigger> SavedTriggerEditorState::save() const {
    if (!kind) {
        return std::nullopt;
    }
    return SavedTrigger(initial ? initial->id() : QUuid::createUuid(), trimBlanks(name), *kind, operationMode);
}

namespace LibraryGroupDialogs {

std::optional<Move> create(const std::optional<SavedAction>& action, const QString& typed) {
    const QString name = trimBlanks(typed);
    if (!action || name.isEmpty()) {
        return std::nullopt;
    }
    return Move{action->id(), name};
}

std::optional<Rename> rename(const std::optional<QString>& group, const QString& typed) {
    const QString name = trimBlanks(typed);
    if (!group || name.isEmpty() || nfcEquals(name, *group)) {
        return std::nullopt;
    }
    return Rename{*group, name};
}

} // namespace LibraryGroupDialogs

} // namespace tessarune
