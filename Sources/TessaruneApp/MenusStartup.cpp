/*
 * Two coroutines put starter menus into the menus controller one awaited step at a time, choosing
 * them by what the desktop application index holds. `run` lets the board migration finish first,
 * then waits a bounded time for the index, then seeds. `seedDefaultBrowserStarter` depends on the
 * desktop's answer about its browser and shares only the lookup helpers with it. Both may be
 * suspended while the controller goes away, so each holds a guarded pointer to it and tests that
 * before using the controller again.
 */
#include "TessaruneApp/MenusStartup.hpp"

#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Data/Stores/MenuMigration.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/AppAliases.hpp"
#include "Platform/DefaultBrowser.hpp"
#include "Platform/DesktopAppIndex.hpp"

#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

namespace tessarune {

namespace {

// `bundleID` and `symbol` are read as Latin-1, so only `name`, which goes through `L` at seeding
// time, may hold other characters.
struct MediaStarter {
    const char* bundleID;
    const char* name;
    const char* symbol;
};

const MediaStarter mediaStarters[] = {
    {"com.spotify.client", "Spotify", "music.note"},
    {"com.apple.Music", QT_TRID_NOOP("ミュージック"), "music.note.list"},
};

void logSeeded(bool seeded, const QString& line) {
    if (seeded) {
        AppLog::app().info(line);
    }
}

// Finishes when `loaded` does or after `limitMs`, whichever comes first; true when it was `loaded`.
QFuture<bool> loadedWithin(QFuture<void> loaded, int limitMs, QObject* context) {
    // Shared by both callbacks below, so the promise outlives this function's return.
    auto settled = std::make_shared<QPromise<bool>>();
    settled->start();
    QFuture<bool> result = settled->future();
    auto* watcher = new QFutureWatcher<void>(context);
    const auto settle = [settled, watcher](bool inTime) {
        // The first caller decides the answer. `deleteLater` acts only on a later turn of the
        // loop, so the other callback may still run before the watcher is gone, and must not add a
        // second result.
        if (!settled->future().isFinished()) {
            settled->addResult(inTime);
            settled->finish();
        }
        watcher->deleteLater();
    };
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [settle] { settle(true); });
    // The watcher is the timer's context, so once it is deleted a timer still pending does
    // nothing. With a limit of 5000, a reading done at 800 ms answers true then; one done at 7000
    // ms has already been answered false at 5000.
    QTimer::singleShot(limitMs, watcher, [settle] { settle(false); });
    // Set after the connections, so that a future already finished is still reported.
    watcher->setFuture(loaded);
    return result;
}

} // namespace

std::optional<QString> MenusStartup::installedAppID(const QString& bundleID, DesktopAppIndex& apps) {
    // The order of the alias table decides: when several aliases are installed, the first one
    // wins.
    for (const QString& id : AppAliases::linuxIDs(bundleID)) {
        // Exactly this entry, not one standing in for it.
        if (const std::optional<DesktopEntry> entry = apps.entry(id); entry && entry->id == id) {
            return id;
        }
    }
    return std::nullopt;
}

QString MenusStartup::resolvedAppID(const QString& bundleID, DesktopAppIndex& apps) {
    if (AppAliases::followsDesktop(bundleID)) {
        return bundleID;
    }
    if (auto installed = installedAppID(bundleID, apps)) {
        return *installed;
    }
    const auto& aliases = AppAliases::linuxIDs(bundleID);
    // With aliases A and B, only B installed gives B from the lookup above; neither installed
    // gives A here.
    return aliases.empty() ? bundleID : aliases.front();
}

QCoro::Task<bool> MenusStartup::run(MenusController& controller, BoardStoring* boards, std::optional<KeyCombo> globalHotkey,
                                Environment environment) {
    // Tested after each wait that is followed by more use of `controller`; the reference itself
    // cannot tell that its object is gone.
    QPointer<MenusController> alive(&controller);
    const std::vector<Trigger> triggers = MenuMigration::defaultGlobalMainMenuTriggers(globalHotkey);

    bool migrated = false;
    if (boards) {
        auto migrating = controller.migrateIfNeeded(*boards, triggers);
        migrated = co_await migrating;
        if (!alive) {
            co_return migrated;
        }
    }

    DesktopAppIndex& apps = environment.apps;
    // Which applications are installed decides what is seeded: wait for the first reading of them,
    // within a limit. Starters of applications not seen yet are seeded at a later launch.
    QFuture<bool> appsLoaded = loadedWithin(apps.loaded(), environment.appsWaitLimitMs, &controller);
    const bool inTime = co_await appsLoaded;
    if (!alive) {
        co_return migrated;
    }
    if (!inTime) {
        AppLog::app().warning(QStringLiteral("The applications folders are still being read after %1 ms; the menus are "
                                             "seeded without them")
                                  .arg(environment.appsWaitLimitMs));
    }
    // The index is asked while the seeding runs, through a reference, so it must outlive this
    // task.
    auto seedingDefault = controller.seedDefaultIfEmpty(
        triggers, [&apps](const QString& bundleID) { return resolvedAppID(bundleID, apps); });
    logSeeded(co_await seedingDefault, QStringLiteral("Default global profile seeded (empty store)"));
    if (!alive) {
        co_return migrated;
    }

    const std::optional<QString> arc = installedAppID(MenusController::arcBundleID, apps);
    if (arc) {
        auto seeding = controller.seedBrowserStarterIfNeeded(*arc, QStringLiteral("Arc"));
        logSeeded(co_await seeding, QStringLiteral("Arc starter (YouTube per-site menu) seeded"));
        if (!alive) {
            co_return migrated;
        }
    }

    for (const MediaStarter& starter : mediaStarters) {
        const auto installed = installedAppID(QString::fromLatin1(starter.bundleID), apps);
        if (!installed) {
            continue;
        }
        auto seeding = controller.seedMediaAppStarterIfNeeded(*installed, L(starter.name),
                                                              LurelIcon::sfSymbol(QString::fromLatin1(starter.symbol)));
        logSeeded(co_await seeding, QStringLiteral("Media-app starter seeded for %1").arg(*installed));
        if (!alive) {
            co_return migrated;
        }
    }

    auto ensuring = controller.ensureGlobalMainMenuHasTrigger(triggers);
    // No test of `alive` follows, since only the local result is used from here on.
    co_await ensuring;
    co_return migrated;
}

QCoro::Task<bool> MenusStartup::seedDefaultBrowserStarter(MenusController& controller, Environment environment) {
    QPointer<MenusController> alive(&controller);
    auto asking = environment.defaultBrowser.defaultBrowserID();
    const std::optional<QString> browser = co_await asking;
    if (alive) {
        AppLog::app().info(QStringLiteral("Default browser: %1").arg(browser.value_or(QStringLiteral("none"))));
    }
    // An empty `isKnownBrowser` counts as knowing no browser; calling it would throw.
    if (!alive || !browser || !environment.isKnownBrowser || !environment.isKnownBrowser(*browser)) {
        co_return false;
    }
    // Arc has its own starter, seeded with the others.
    DesktopAppIndex& apps = environment.apps;
    // The desktop may name the browser by either identifier. When no alias is installed the lookup
    // is empty, and an empty optional equals no string.
    if (*browser == MenusController::arcBundleID || *browser == installedAppID(MenusController::arcBundleID, apps)) {
        co_return false;
    }
    const std::optional<DesktopEntry> entry = apps.entry(*browser);
    if (!entry) {
        co_return false;
    }
    auto seeding = controller.seedBrowserStarterIfNeeded(*browser, entry->name);
    const bool seeded = co_await seeding;
    logSeeded(seeded, QStringLiteral("Default-browser starter seeded for %1").arg(*browser));
    co_return seeded;
}

} // namespace tessarune
