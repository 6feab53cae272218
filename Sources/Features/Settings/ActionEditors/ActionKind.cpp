/*
 * Ties each editor kind to its action case, symbol and value caption through one constant table.
 * Lookups by editor kind index the table directly, while the way back from an action case searches
 * it. Labels and stored raw values come from the enum's text instead of the table.
 */
#include "Features/Settings/ActionEditors/ActionKind.hpp"

#include "Utilities/Localization.hpp"

namespace tessarune::ActionKinds {

namespace {

// Symbols are plain ASCII names read as Latin-1; value labels are translation keys that must go
// through L before they are shown.
struct KindText {
    ActionKind kind;
    Action::Kind actionCase;
    const char* symbol;
    const char* valueLabel;
};

// In ActionKind order.
constexpr std::array<KindText, 13> kindTexts{{
    {ActionKind::keystroke, Action::Kind::keystroke, "keyboard", "送るショートカット"},
    {ActionKind::text, Action::Kind::text, "text.cursor", "送るテキスト"},
    {ActionKind::url, Action::Kind::urlOpen, "link", "開く URL"},
    {ActionKind::appLaunch, Action::Kind::appLaunch, "app.dashed", "起動するアプリ"},
    {ActionKind::openMenu, Action::Kind::openMenu, "circle.grid.cross", "開くメニュー"},
    {ActionKind::windowManagement, Action::Kind::windowManagement, "macwindow", "ウィンドウ操作"},
    {ActionKind::systemAction, Action::Kind::systemAction, "gearshape", "システム操作"},
    {ActionKind::macro, Action::Kind::macro, "square.stack.3d.down.right", "マクロの手順"},
    {ActionKind::openRing, Action::Kind::openRing, "circle.hexagongrid.fill", "動作"},
    {ActionKind::deviceControl, Action::Kind::deviceControl, "headphones", "デバイスと動作"},
    {ActionKind::runShortcut, Action::Kind::runShortcut, "wand.and.stars", "実行するショートカット"},
    {ActionKind::wifiConnect, Action::Kind::wifiConnect, "wifi", "つなぐ Wi-Fi"},
    {ActionKind::openShortcutFolder, Action::Kind::openShortcutFolder, "folder", "開くフォルダ"},
}};

const KindText& textOf(ActionKind kind) {
    // The position alone selects the entry and its kind field is not compared, so an entry out of
    // order would silently give one kind another's texts. Index 0 must be keystroke, index 2 url.
    return kindTexts[caseIndex(kind)];
}

} // namespace

std::optional<ActionKind> fromRawValue(const QString& rawValue) {
    return enumFromText<ActionKind>(rawValue);
}

QString label(ActionKind kind) {
    // The raw text is both the value that fromRawValue accepts and the translation key, so
    // rewording it changes stored values as well as the label. Only the pointer is passed on,
    // without a length, so the text must be null-terminated.
    return L(rawText(kind).data());
}

QString symbol(ActionKind kind) {
    return QString::fromLatin1(textOf(kind).symbol);
}

bool isDefaultSymbol(ActionKind kind, const QString& name) {
    // Keystroke items were once given the command-key symbol.
    return name == symbol(kind) || (kind == ActionKind::keystroke && name == u"command");
}

QString valueLabel(ActionKind kind) {
    return L(textOf(kind).valueLabel);
}

// Gives a reason to display and blocks nothing by itself: ActionDraft still forms actions of these
// two kinds.
std::optional<QString> unavailableReason(ActionKind kind) {
    // There is no Shortcuts tool here: a run always fails and no folder has Shortcuts.
    if (kind == ActionKind::runShortcut || kind == ActionKind::openShortcutFolder) {
        return L("この環境では使えません");
    }
    return std::nullopt;
}

ActionKind of(const Action& action) {
    return of(action.kind());
}

ActionKind of(Action::Kind actionCase) {
    // Matches on the action case instead of a position, so the order of Action::Kind is free to
    // differ from the table's.
    for (const KindText& text : kindTexts) {
        if (text.actionCase == actionCase) {
            return text.kind;
        }
    }
    return ActionKind::keystroke; // unreachable: every case has its kind
}

Action::Kind actionCase(ActionKind kind) {
    return textOf(kind).actionCase;
}

} // namespace tessarune::ActionKinds
