#include "Core/Intents/TessaruneShortcutsProvider.hpp"

namespace tessarune {

QList<AppShortcut> TessaruneShortcutsProvider::appShortcuts() {
    const QString name = AppShortcut::applicationNameToken.toString();
    return {AppShortcut{
        .intent = ShowMainWindowIntent(),
        .phrases = {name + QStringLiteral(" を開く"), QStringLiteral("Open ") + name},
        .shortTitle = QStringLiteral("Tessarune を開く"),
        .systemImageName = QStringLiteral("app"),
    }};
}

} // namespace tessarune
