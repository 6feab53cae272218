#pragma once

#include "Core/Intents/ShowMainWindowIntent.hpp"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessarune {

// One intent as the system offers it: the phrases that run it, its title and its symbol.
struct AppShortcut {
    // Stands for the application's name in a phrase; the system puts the name in.
    static constexpr QStringView applicationNameToken = u"${applicationName}";

    ShowMainWindowIntent intent;
    QStringList phrases;
    QString shortTitle;
    QString systemImageName;

    friend bool operator==(const AppShortcut&, const AppShortcut&) = default;
};

inline size_t qHash(const AppShortcut& shortcut, size_t seed = 0) noexcept {
    return qHashMulti(seed, shortcut.intent, shortcut.phrases, shortcut.shortTitle, shortcut.systemImageName);
}

// The application's shortcuts as the system reads them.
class TessaruneShortcutsProvider {
public:
    // Built anew on every read.
    static QList<AppShortcut> appShortcuts();
};

} // namespace tessarune
