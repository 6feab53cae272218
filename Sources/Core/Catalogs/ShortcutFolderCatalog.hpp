#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tessarune {

class AppClock;
class ShortcutRunnerProtocol;

// The Shortcut folders for the Settings chooser and the Shortcut names of one folder for the ring's
// folder menus. A folder's names are kept for 30 s so that reopening its menu does not start the
// Shortcuts tool again; a failed listing is an empty list and is kept just the same.
// Main thread only; the listings resume there.
class ShortcutFolderCatalog {
public:
    using FoldersProvider = std::function<QCoro::Task<QStringList>()>;
    using RecipesProvider = std::function<QCoro::Task<QStringList>(QString folder)>;

    // How long a folder's names are used before the tool is asked again.
    static constexpr std::chrono::seconds cacheLifetime{30};

    ShortcutFolderCatalog(FoldersProvider folders, RecipesProvider recipes, std::shared_ptr<AppClock> clock);

    // Lists through `runner`, which the catalog keeps alive.
    static std::shared_ptr<ShortcutFolderCatalog> over(std::shared_ptr<ShortcutRunnerProtocol> runner,
                                                       std::shared_ptr<AppClock> clock);
    // Answers from fixed names (folder name to its Shortcut names) without any tool: for tests and
    // previews. The folders are listed in the map's order.
    static std::shared_ptr<ShortcutFolderCatalog> withNames(QMap<QString, QStringList> folderContents,
                                                            std::shared_ptr<AppClock> clock);

    // The instance the application root made (see RootInstance).
    static ShortcutFolderCatalog& shared();

    // Every folder name, asked anew each time. Never fails.
    QCoro::Task<QStringList> folders();
    // The Shortcut names of `folder` (exact, case-sensitive name), at most 30 s old. Never fails.
    QCoro::Task<QStringList> recipes(QString folder);

private:
    struct State;
    static QCoro::Task<QStringList> cachedRecipes(std::shared_ptr<State> state, QString folder);

    // Shared with running listings, which may outlive the catalog.
    std::shared_ptr<State> m_state;
};

} // namespace tessarune
