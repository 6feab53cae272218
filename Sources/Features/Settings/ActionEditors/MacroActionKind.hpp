#pragma once

#include "Data/Models/Action.hpp"
#include "Utilities/EnumText.hpp"

#include <QString>

#include <optional>

namespace tessarune {

// The kinds a macro step can be given in the editor: every action but opening a menu, a nested macro,
// opening a Shortcut folder and opening the ring (the four a macro skips). The raw value is the kind's
// identity and its Japanese name.
enum class MacroActionKind {
    keystroke,
    text,
    url,
    appLaunch,
    windowManagement,
    systemAction,
    deviceControl,
    runShortcut,
    wifiConnect,
};

template <>
struct EnumText<MacroActionKind> {
    static constexpr std::array table{
        std::pair{MacroActionKind::keystroke, std::string_view("ショートカット")},
        std::pair{MacroActionKind::text, std::string_view("テキスト")},
        std::pair{MacroActionKind::url, std::string_view("URL")},
        std::pair{MacroActionKind::appLaunch, std::string_view("アプリ")},
        std::pair{MacroActionKind::windowManagement, std::string_view("ウィンドウ")},
        std::pair{MacroActionKind::systemAction, std::string_view("システム")},
        std::pair{MacroActionKind::deviceControl, std::string_view("デバイス")},
        std::pair{MacroActionKind::runShortcut, std::string_view("ショートカット実行")},
        std::pair{MacroActionKind::wifiConnect, std::string_view("Wi-Fi")},
    };
};

namespace MacroActionKinds {

// Exact, case-sensitive.
std::optional<MacroActionKind> fromRawValue(const QString& rawValue);
// The raw value through L.
QString label(MacroActionKind kind);
QString symbol(MacroActionKind kind);
// As ActionKinds::unavailableReason for the action kind the macro kind stands for.
std::optional<QString> unavailableReason(MacroActionKind kind);
// A fresh action of the kind with its starting payload (the empty keystroke, "https://", the first
// operation, a nameless device that connects and routes output, ...).
Action defaultAction(MacroActionKind kind);
// The kind shown for a stored action, by its case alone; the four cases a macro cannot hold show as
// the keystroke kind.
MacroActionKind from(const Action& action);

} // namespace MacroActionKinds

} // namespace tessarune
