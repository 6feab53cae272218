/*
 * Answers two questions, which folders there are and which names a folder holds, through two
 * provider functions given at construction. The factories build those providers either over a
 * runner or over fixed names. Folder listings go to the provider on each call, while names pass
 * through a cache keyed by folder and timed by the monotonic clock. Providers, clock and cache sit
 * in one shared state, so a listing under way does not depend on the catalog object.
 */
#include "Core/Catalogs/ShortcutFolderCatalog.hpp"

#include "Core/Services/Boundaries/ShortcutRunnerProtocol.hpp"
#include "Utilities/AppClock.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/RootInstance.hpp"

#include <QHash>

namespace tessarune {

namespace {

// The runner is taken by value so that this coroutine's frame keeps it alive until the listing
// ends.
QCoro::Task<QStringList> catalogFolderNames(std::shared_ptr<ShortcutRunnerProtocol> runner) {
    auto listing = runner->folders();
    co_return co_await listing;
}

QCoro::Task<QStringList> catalogRecipeNames(std::shared_ptr<ShortcutRunnerProtocol> runner, QString folder) {
    auto listing = runner->list(std::move(folder));
    co_return co_await listing;
}

QCoro::Task<QStringList> catalogFixedNames(QStringList names) {
    co_return names;
}

} // namespace

struct ShortcutFolderCatalog::State {
    struct Entry {
        std::chrono::nanoseconds at{};
        QStringList recipes;
    };

    FoldersProvider folders;
    RecipesProvider recipes;
    std::shared_ptr<AppClock> clock;
    QHash<QString, Entry> cache;
};

ShortcutFolderCatalog::ShortcutFolderCatalog(FoldersProvider folders, RecipesProvider recipes,
                                             std::shared_ptr<AppClock> clock)
    : m_state(std::make_shared<State>(State{std::move(folders), std::move(recipes), std::move(clock), {}})) {}

std::shared_ptr<ShortcutFolderCatalog> ShortcutFolderCatalog::over(std::shared_ptr<ShortcutRunnerProtocol> runner,
                                                                   std::shared_ptr<AppClock> clock) {
    // Not coroutines themselves: each task they make holds the runner in its own frame.
    return std::make_shared<ShortcutFolderCatalog>(
        [runner] { return catalogFolderNames(runner); },
        [runner](QString folder) { return catalogRecipeNames(runner, std::move(folder)); },
        std::move(clock));
}

std::shared_ptr<ShortcutFolderCatalog> ShortcutFolderCatalog::withNames(QMap<QString, QStringList> folderContents,
                                                                        std::shared_ptr<AppClock> clock) {
    // QMap gives its keys sorted. A folder that is not among them gets an empty list from value()
    // below, not an error.
    const QStringList folders = folderContents.keys();
    return std::make_shared<ShortcutFolderCatalog>(
        [folders] { return catalogFixedNames(folders); },
        [folderContents](QString folder) { return catalogFixedNames(folderContents.value(folder)); },
        std::move(clock));
}

ShortcutFolderCatalog& ShortcutFolderCatalog::shared() {
    return RootInstance<ShortcutFolderCatalog>::get("ShortcutFolderCatalog");
}

QCoro::Task<QStringList> ShortcutFolderCatalog::folders() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    // Copied into this frame so that the listing outlives a catalog that goes meanwhile.
    FoldersProvider provider = m_state->folders;
    auto listing = provider();
    co_return co_await listing;
}

// Hands the state to a static coroutine instead of being one, so nothing after the await reaches
// through `this`.
QCoro::Task<QStringList> ShortcutFolderCatalog::recipes(QString folder) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    return cachedRecipes(m_state, std::move(folder));
}

QCoro::Task<QStringList> ShortcutFolderCatalog::cachedRecipes(std::shared_ptr<State> state, QString folder) {
    if (auto found = state->cache.constFind(folder); found != state->cache.constEnd()) {
        // The comparison is strict: names 29.9 s old are still served, while at exactly 30 s the
        // provider is asked again.
        if (state->clock->monotonicNow() - found->at < cacheLifetime) {
            QStringList cached = found->recipes;
            co_return cached;
        }
    }
    RecipesProvider provider = state->recipes;
    // Nothing marks a listing as under way, so a second call for the same folder meanwhile starts
    // its own, and the one that finishes last fills the entry.
    auto listing = provider(folder);
    QStringList names = co_await listing;
    // Taken once the names are in, so that a slow listing still gets its full 30 s.
    state->cache.insert(folder, State::Entry{state->clock->monotonicNow(), names});
    co_return names;
}

} // namespace tessarune
