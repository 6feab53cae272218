/*
 * Answers the editors' questions about action kinds from one constant table of titles, symbols and
 * captions. Lookups go through textOf(), which takes the row at the kind's position in the enum. A
 * null saved-action title has a second meaning: it marks a kind that macro steps and saved actions
 * cannot have, and stepKinds(), isStepKind() and stepKindOf() all follow from it.
 * unavailableReason() and defaultAction() do not read the table, so a new kind has to be
 * considered there separately.
 */
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include "Data/Models/MacroStep.hpp"
#include "Utilities/Localization.hpp"

#include <array>

namespace tessarune::ActionKinds {

namespace {

// Holds pointers to literals, so the table can be constexpr. QT_TRID_NOOP only marks a text for
// translation; the lookup happens when a function below passes it to L or loc, so a language is
// never fixed in the table.
struct KindText {
    Action::Kind kind;
    const char* label;
    const char* libraryLabel; // the saved-action editor's title; null for a kind it does not offer
    const char* symbol;
    const char* valueLabel;
};

// In Action::Kind order.
constexpr std::array<KindText, 13> kindTexts{{
    {Action::Kind::keystroke, QT_TRID_NOOP("ショートカット"), QT_TRID_NOOP("ショートカット"), "keyboard", QT_TRID_NOOP("送るショートカット")},
    {Action::Kind::text, QT_TRID_NOOP("テキスト"), QT_TRID_NOOP("テキスト"), "text.cursor", QT_TRID_NOOP("送るテキスト")},
    {Action::Kind::urlOpen, "URL", QT_TRID_NOOP("URL を開く"), "link", QT_TRID_NOOP("開く URL")},
    {Action::Kind::appLaunch, QT_TRID_NOOP("アプリ"), QT_TRID_NOOP("アプリ起動"), "app.dashed", QT_TRID_NOOP("起動するアプリ")},
    {Action::Kind::openMenu, QT_TRID_NOOP("メニュー"), nullptr, "circle.grid.cross", QT_TRID_NOOP("開くメニュー")},
    {Action::Kind::windowManagement, QT_TRID_NOOP("ウィンドウ"), QT_TRID_NOOP("ウィンドウ操作"), "macwindow", QT_TRID_NOOP("ウィンドウ操作")},
    {Action::Kind::systemAction, QT_TRID_NOOP("システム"), QT_TRID_NOOP("システム操作"), "gearshape", QT_TRID_NOOP("システム操作")},
    {Action::Kind::macro, QT_TRID_NOOP("マクロ"), nullptr, "square.stack.3d.down.right", QT_TRID_NOOP("マクロの手順")},
    {Action::Kind::openRing, "Tessa Rune", nullptr, "circle.hexagongrid.fill", QT_TRID_NOOP("動作")},
    {Action::Kind::deviceControl, QT_TRID_NOOP("デバイス"), QT_TRID_NOOP("デバイス"), "headphones", QT_TRID_NOOP("デバイスと動作")},
    {Action::Kind::runShortcut, QT_TRID_NOOP("ショートカット実行"), QT_TRID_NOOP("ショートカット実行"), "wand.and.stars", QT_TRID_NOOP("実行するショートカット")},
    {Action::Kind::wifiConnect, "Wi-Fi", "Wi-Fi", "wifi", QT_TRID_NOOP("つなぐ Wi-Fi")},
    {Action::Kind::openShortcutFolder, QT_TRID_NOOP("ショートカットフォルダ"), nullptr, "folder", QT_TRID_NOOP("開くフォルダ")},
}};

// The row's position decides the match, not its kind field, which only stepKinds() reads. A row
// placed out of enum order would give its neighbours' texts, and the index must stay within 0 to
// 12.
const KindText& textOf(Action::Kind kind) {
    return kindTexts[caseIndex(kind)];
}

} // namespace

const std::vector<Action::Kind>& all() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Action::Kind> kinds = allCases<Action::Kind>();
    return kinds;
}

const std::vector<Action::Kind>& stepKinds() {
    // The lambda runs once, on the first call. Positions here are not enum positions: openMenu, at
    // index 4 of the table, is skipped, so windowManagement moves from 5 to 4.
    static const std::vector<Action::Kind> kinds = [] {
        std::vector<Action::Kind> result;
        for (const KindText& text : kindTexts) {
            if (text.libraryLabel != nullptr) {
                result.push_back(text.kind);
            }
        }
        return result;
    }();
    return kinds;
}

bool isStepKind(Action::Kind kind) {
    return textOf(kind).libraryLabel != nullptr;
}

QString label(Action::Kind kind) {
    return L(textOf(kind).label);
}

QString libraryLabel(Action::Kind kind) {
    const KindText& text = textOf(kind);
    // A kind without a saved-action title falls back to its general one, so openMenu gives "メニュー"
    // and a null pointer never reaches loc.
    return loc(text.libraryLabel != nullptr ? text.libraryLabel : text.label);
}

QString symbol(Action::Kind kind) {
    return QString::fromLatin1(textOf(kind).symbol);
}

// For a keystroke both "keyboard" and "command" count as default; for any other kind "command"
// does not.
bool isDefaultSymbol(Action::Kind kind, const QString& name) {
    // Keystroke items were once given the command-key symbol.
    return name == symbol(kind) || (kind == Action::Kind::keystroke && name == u"command");
}

QString valueLabel(Action::Kind kind) {
    return L(textOf(kind).valueLabel);
}

std::optional<QString> unavailableReason(Action::Kind kind) {
    // There is no Shortcuts tool here: a run always fails and no folder has Shortcuts.
    if (kind == Action::Kind::runShortcut || kind == Action::Kind::openShortcutFolder) {
        // This is separate from being offered: runShortcut is still in stepKinds(), so a menu
        // built from that list has to ask here as well.
        return L("この環境では使えません");
    }
    return std::nullopt;
}

Action defaultAction(Action::Kind kind) {
    // Names all 13 kinds and has no default label, so a compiler that checks enum switches can
    // point out a kind added later.
    switch (kind) {
    case Action::Kind::text:
        return Action::text(QString());
    case Action::Kind::urlOpen:
        return Action::urlOpen(QStringLiteral("https://"));
    case Action::Kind::appLaunch:
        return Action::appLaunch(QString());
    case Action::Kind::windowManagement:
        return Action::windowManagement(WindowOp::leftHalf);
    case Action::Kind::systemAction:
        return Action::systemAction(SystemOp::sleep);
    case Action::Kind::deviceControl:
        return Action::deviceControl(DeviceControlSpec{QString(), std::nullopt, DeviceOp::connectAndRouteOutput});
    case Action::Kind::runShortcut:
        return Action::runShortcut(QString(), false);
    case Action::Kind::wifiConnect:
        return Action::wifiConnect(QString());
    case Action::Kind::keystroke:
    case Action::Kind::openMenu:
    case Action::Kind::macro:
    case Action::Kind::openRing:
    case Action::Kind::openShortcutFolder:
        break;
    }
    // Reached by the keystroke itself and by the four kinds that are no step kinds, the same
    // fallback that stepKindOf() uses.
    return Action::keystroke(KeyCombo(0, 0));
}

Action::Kind stepKindOf(const Action& action) {
    // A macro action, for example, is reported as a keystroke. The action itself is not changed;
    // only the kind to show is replaced.
    return isStepKind(action.kind()) ? action.kind() : Action::Kind::keystroke;
}

} // namespace tessarune::ActionKinds
