/*
 * Builds a one-element list whose shortcut pairs the window-opening intent with its trigger
 * phrases.
 */
#include "Core/Intents/TessaruneShortcutsProvider.hpp"
#include "Utilities/Localization.hpp"

namespace tessarune {

QList<AppShortcut> TessaruneShortcutsProvider::appShortcuts() {
    const QString name = AppShortcut::applicationNameToken.toString();
    // The phrases keep the literal token, for instance "Open ${applicationName}".
    return {AppShortcut{
        .intent = ShowMainWindowIntent(),
        .phrases = {name + L(" を開く"), QStringLiteral("Open ") + name},
        .shortTitle = L("Tessarune を開く"),
        .systemImageName = QStringLiteral("app"),
    }};
}

} // namespace tessarune
