/*
 * Turns an action into one line of text by visiting its payload, with one lambda for each payload
 * type. Kinds whose value can be unset have a wording of their own for that case. Application
 * names take a longer path: the desktop index is asked first, then a small table of known
 * identifiers, and the identifier itself is the last resort. The index is passed in by the caller
 * on each call and no result is kept.
 */
#include "Features/Settings/ActionEditors/ActionDescription.hpp"

#include "Data/Models/KeyCombo.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Platform/AppAliases.hpp"
#include "Platform/DesktopAppIndex.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Overloaded.hpp"
#include "Utilities/TextNormalization.hpp"

#include <QHash>
#include <QUrl>

namespace tessarune {

namespace {

// Trimming serves the display alone: a text of nothing but spaces reads as unset here, although
// ActionDraft forms an action from it.
QString textSubtitle(const QString& text) {
    const QString trimmed = trimWhitespaceAndNewlines(text);
    if (trimmed.isEmpty()) {
        return L("テキスト: 未設定");
    }
    // Counting and cutting by graphemes keeps an emoji or a combined character whole. A text of 18
    // is shown in full; one of 19 becomes its first 18 and the ellipsis.
    const QString shown = graphemeCount(trimmed) > ActionDescription::textSubtitleLimit
                              ? graphemePrefix(trimmed, ActionDescription::textSubtitleLimit) + u'\u2026'
                              : trimmed;
    return L("テキスト: %1").arg(shown);
}

QString urlSubtitle(const QString& url) {
    // Not translated. The stored text is shown as given when the URL has no host.
    const QString host = QUrl(url).host();
    return QStringLiteral("URL: ") + (host.isEmpty() ? url : host);
}

} // namespace

QString ActionDescription::subtitle(const Action& action, DesktopAppIndex& apps) {
    return std::visit(
        Overloaded{
            [](const Action::Keystroke& p) {
                // Key code 0 without modifiers is the empty keystroke, not a plain A.
                if (p.combo.keyCode() == 0 && p.combo.modifiersRaw() == 0) {
                    return L("ショートカット: 未設定");
                }
                return L("ショートカット: %1").arg(p.combo.displayString());
            },
            [](const Action::Text& p) { return textSubtitle(p.text); },
            [](const Action::UrlOpen& p) { return urlSubtitle(p.url); },
            [&apps](const Action::AppLaunch& p) { return L("アプリ: %1").arg(appName(p.bundleID, apps)); },
            [](const Action::OpenMenu&) { return L("メニューを開く"); },
            [](const Action::WindowManagement& p) {
                return L("ウィンドウ: %1").arg(OperationNames::displayName(p.op));
            },
            [](const Action::SystemAction& p) { return L("システム: %1").arg(OperationNames::displayName(p.op)); },
            [](const Action::Macro& p) { return L("マクロ: %1 ステップ").arg(qulonglong(p.steps.size())); },
            [](const Action::OpenRing&) { return L("Tessa Rune を開く"); },
            [](const Action::DeviceControl& p) {
                if (p.spec.name.isEmpty()) {
                    return L("デバイス: 未選択");
                }
                // One pass, so a device name holding "%2" stays as it is.
                return L("デバイス: %1 — %2").arg(p.spec.name, OperationNames::displayName(p.spec.op));
            },
            [](const Action::RunShortcut& p) {
                if (p.name.isEmpty()) {
                    return L("ショートカット実行: 未選択");
                }
                return p.passClipboard ? L("実行: %1 (クリップボードを渡す)").arg(p.name) : L("実行: %1").arg(p.name);
            },
            [](const Action::WifiConnect& p) {
                return p.ssid.isEmpty() ? L("Wi-Fi: 未選択") : L("Wi-Fi: %1 につなぐ").arg(p.ssid);
            },
            [](const Action::OpenShortcutFolder& p) {
                return p.folder.isEmpty() ? L("ショートカットフォルダ: 未選択") : L("フォルダ: %1 を開く").arg(p.folder);
            },
        },
        action.payload());
}

QString ActionDescription::appName(const QString& bundleID, DesktopAppIndex& apps) {
    if (bundleID.isEmpty()) {
        return L("未選択"); // not translated
    }
    const std::optional<DesktopEntry> entry = apps.entry(bundleID);
    // An entry without a name is treated like no entry at all, so the line does not end in a
    // blank.
    if (!entry || entry->name.isEmpty()) {
        // The other platform's parts of the desktop that starter items name, where nothing here
        // stands in: what they are, not their foreign identifier.
        static const QHash<QString, const char*> parts{{QStringLiteral("com.apple.Safari"), QT_TRID_NOOP("ブラウザ")},
                                                       {QStringLiteral("com.apple.finder"), QT_TRID_NOOP("ファイル")},
                                                       {QStringLiteral("com.apple.systempreferences"), QT_TRID_NOOP("設定")}};
        // The table holds untranslated keys, built once, and the key goes through L on each call.
        // An identifier that is not in it yields null and falls through to be shown as it is.
        if (const char* part = parts.value(bundleID, nullptr)) {
            return L(part);
        }
        return bundleID;
    }
    return entry->name;
}

// Unlike appName this accepts an entry without a name: for such an entry appName falls back to the
// table or the stored identifier, while this returns the entry's own id, which can differ from the
// stored one.
QString ActionDescription::shownAppID(const QString& bundleID, DesktopAppIndex& apps) {
    if (const std::optional<DesktopEntry> entry = apps.entry(bundleID)) {
        return entry->id;
    }
    return AppAliases::followsDesktop(bundleID) ? QString() : bundleID;
}

} // namespace tessarune
