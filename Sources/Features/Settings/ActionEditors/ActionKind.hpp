#pragma once

#include "Data/Models/Action.hpp"
#include "Utilities/EnumText.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// The kinds an item's action can be given in the editors, one per case of Action and in the same
// order (opening the ring is the ninth). The raw value is the kind's identity and its Japanese name;
// it is part of no stored form.
enum class ActionKind {
    keystroke,
    text,
    url,
    appLaunch,
    openMenu,
    windowManagement,
    systemAction,
    macro,
    openRing,
    deviceControl,
    runShortcut,
    wifiConnect,
    openShortcutFolder,
};

template <>
struct EnumText<ActionKind> {
    static constexpr std::array table{
        std::pair{ActionKind::keystroke, std::string_view("ショートカット")},
        std::pair{ActionKind::text, std::string_view("テキスト")},
        std::pair{ActionKind::url, std::string_view("URL")},
        std::pair{ActionKind::appLaunch, std::string_view("アプリ")},
        std::pair{ActionKind::openMenu, std::string_view("メニュー")},
        std::pair{ActionKind::windowManagement, std::string_view("ウィンドウ")},
        std::pair{ActionKind::systemAction, std::string_view("システム")},
        std::pair{ActionKind::macro, std::string_view("マクロ")},
        std::pair{ActionKind::openRing, std::string_view("Tessa Rune")},
        std::pair{ActionKind::deviceControl, std::string_view("デバイス")},
        std::pair{ActionKind::runShortcut, std::string_view("ショートカット実行")},
        std::pair{ActionKind::wifiConnect, std::string_view("Wi-Fi")},
        std::pair{ActionKind::openShortcutFolder, std::string_view("ショートカットフォルダ")},
    };
};

namespace ActionKinds {

// The kind of a raw value, compared exactly ("url" is none, "URL" is the URL kind).
std::optional<ActionKind> fromRawValue(const QString& rawValue);
// What the kind picker shows: the raw value through L.
QString label(ActionKind kind);
// The kind's symbol name; also the default icon of an item of that kind.
QString symbol(ActionKind kind);
// Whether `name` is the kind's default symbol, now or as items stored earlier have it.
bool isDefaultSymbol(ActionKind kind, const QString& name);
// The caption over the kind's value editor, through L.
QString valueLabel(ActionKind kind);
// Why the kind cannot be chosen on this system (its actions would always fail), or none. A stored
// action of such a kind still shows and edits as before.
std::optional<QString> unavailableReason(ActionKind kind);

// The kind that stands for an action, and the action case that a kind stands for.
ActionKind of(const Action& action);
ActionKind of(Action::Kind actionCase);
Action::Kind actionCase(ActionKind kind);

} // namespace ActionKinds

inline size_t qHash(ActionKind value, size_t seed = 0) noexcept {
    return ::qHash(caseIndex(value), seed);
}

} // namespace tessarune
