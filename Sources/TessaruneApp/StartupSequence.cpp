#include "TessaruneApp/StartupSequence.hpp"

#include "Core/Notifications/NotificationServicing.hpp"
#include "Data/Stores/BoardStoring.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "TessaruneApp/AlertPresenter.hpp"
#include "TessaruneApp/MenusStartup.hpp"
#include "TessaruneApp/RingRuntime.hpp"
#include "TessaruneApp/RuntimeWiring.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace tessarune {

namespace {

// Runs `done` when the last holder lets go: each part of the side work holds it while it runs.
struct WhenAllEnd {
    WhenAllEnd() = default;
    WhenAllEnd(const WhenAllEnd&) = delete;
    WhenAllEnd& operator=(const WhenAllEnd&) = delete;
    std::function<void()> done;
    ~WhenAllEnd() {
        if (done) {
            done();
        }
    }
};

template <class T>
QCoro::Task<T> holding(QCoro::Task<T> task, std::shared_ptr<WhenAllEnd> hold) {
    Q_UNUSED(hold);
    co_return co_await task;
}

QCoro::Task<> holding(QCoro::Task<> task, std::shared_ptr<WhenAllEnd> hold) {
    Q_UNUSED(hold);
    co_await task;
}

QCoro::Task<> askNotificationPermission(NotificationServicing& notifications) {
    auto asking = notifications.requestPermissionIfNeeded();
    co_await asking;
}

QCoro::Task<> showMenusFailure(AlertPresenter& alerts, QString failure) {
    AlertText text{L("メニューを開けませんでした"),
                   L("メニューのデータを読み込めないため、トリガーは動作しません。\n") + failure,
                   {QStringLiteral("OK")}};
    auto presenting = alerts.present(std::move(text));
    co_await presenting;
}

QCoro::Task<> showMenusSetAside(AlertPresenter& alerts, QStringList backups) {
    AlertText text{L("メニューのデータが壊れていました"),
                   L("読み込めなかったメニューのデータを次の場所に移し、最初のメニューで始めました。\n") +
                       backups.join(QLatin1Char('\n')),
                   {QStringLiteral("OK")}};
    auto presenting = alerts.present(std::move(text));
    co_await presenting;
}

// The older board path gets the global board once the boards are read; its feed passes on later
// changes. It opens no ring, so the triggers are bound without waiting for this.
QCoro::Task<> feedTheBoardPath(QPointer<RuntimeWiring> shell, BoardsController& boards, RingRuntime& runtime,
                               bool boardsOpen) {
    if (boardsOpen) {
        auto loading = boards.loadBoards({});
        co_await loading;
        if (!shell) {
            co_return;
        }
    }
    runtime.setCoordinatorItems(boards.globalBoard().items);
}

} // namespace

QCoro::Task<std::optional<int>> StartupSequence::run(Environment env) {
    try {
        auto steps = runSteps(env);
        const std::optional<int> status = co_await steps;
        co_return status;
    } catch (const std::exception& error) {
        AppLog::app().error(QStringLiteral("Tessarune cannot start: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        AppLog::app().error(QStringLiteral("Tessarune cannot start: a start-up step failed"));
    }
    // A copy without its triggers would look as if it ran: it ends instead.
    co_return failedStatus;
}

QCoro::Task<std::optional<int>> StartupSequence::runSteps(Environment& env) {
    // The shell owns the wiring: once it is gone, so is everything the later steps would touch. Once
    // the program ends, the steps left would take what its quit has given back (the triggers' grabs,
    // the desktop's tools).
    const QPointer<RuntimeWiring> shell(&env.wiring);
    const auto goesOn = [shell, ending = env.ending] { return shell && !(ending && ending()); };
    if (const std::optional<SelfTestChoice> choice = SelfTestChoice::parse(env.arguments)) {
        auto testing = env.runSelfTest(*choice);
        const int status = co_await testing;
        co_return status;
    }

    if (env.startActivationPolicy) {
        env.startActivationPolicy();
    }

    // The ring never reads the library: a large one is read beside the menus, not before the triggers.
    startDetached(&env.wiring, env.library.load(), QStringLiteral("Reading the library"));

    auto readingFirst = env.settings.current();
    const GlobalSettings first = co_await readingFirst;
    if (!goesOn()) {
        co_return std::nullopt;
    }

    RingRuntime& runtime = env.runtime;
    // The runtime goes with the shell; a seeding that ends later asks it only while the shell is there.
    const MenusStartup::Environment seeding{
        env.apps, env.defaultBrowser, [shell, &runtime](const QString& key) { return shell && runtime.isKnownBrowser(key); }};
    if (!env.menusFailure) {
        // The markers of what was seeded reach the disk once the triggers are bound.
        env.menus.holdSeedMarks();
        auto running = MenusStartup::run(env.menus, env.boardStore.get(), first.globalHotkey, seeding);
        const bool migrated = co_await running;
        if (!goesOn()) {
            co_return std::nullopt;
        }
        AppLog::app().info(QStringLiteral("Menu migration %1 — profiles=%2 menus=%3")
                               .arg(migrated ? QStringLiteral("executed") : QStringLiteral("skipped (idempotent)"))
                               .arg(env.menus.profiles().size())
                               .arg(env.menus.menus().size()));
        env.runtime.setMenuNavigator(env.menus);
        env.wiring.installMenuRebinding();
        if (!env.menusSetAside.isEmpty()) {
            startDetached(&env.wiring, showMenusSetAside(env.alerts, env.menusSetAside),
                          QStringLiteral("The alert about the damaged menus"));
        }
    } else {
        // The user has to learn that no trigger can open a menu; the launch goes on meanwhile.
        startDetached(&env.wiring, showMenusFailure(env.alerts, *env.menusFailure),
                      QStringLiteral("The alert about the menus"));
    }

    env.wiring.installBoardFeed();

    auto readingSecond = env.settings.current();
    const GlobalSettings second = co_await readingSecond;
    if (!goesOn()) {
        co_return std::nullopt;
    }
    env.runtime.updateCoordinatorLongPressDurationMS(second.longPressDurationMS);
    env.runtime.updateCoordinatorRingAppearance(second.ringAppearance);

    env.runtime.setLongPressDurationMS(second.longPressDurationMS);
    env.runtime.setRingAppearance(second.ringAppearance);
    // To the registry and to the executor's copy alike.
    env.wiring.applyExcludedApps(second.excludedBundleIDs);

    env.wiring.installTapDenied();
    env.runtime.rebind(env.menus.menus());
    env.wiring.installSettingsObservers();
    AppLog::app().info(QStringLiteral("TriggerRegistry active — menus=%1 (legacy global trigger disabled)").arg(env.menus.menus().size()));
    TimingMarks::mark("triggers bound");
    env.wiring.installPanelCallbacks();

    // The side work (the desktop's tools, the boards, the browser's starter, the notification
    // permission) waits until the ring's first frame is drawn (the warm-up's, queued by binding the
    // triggers), so that it never holds up a trigger that comes early. Gone with the shell, it never
    // starts.
    RuntimeWiring* wiring = &env.wiring;
    const auto sideWork = [shell, wiring, triggersBound = env.triggersBound, seedMenus = !env.menusFailure, menus = &env.menus,
                        seeding, notifications = &env.notifications, boards = &env.boards, runtime = &runtime,
                        boardsOpen = env.boardStore != nullptr, sideWorkDone = env.sideWorkDone] {
                           TimingMarks::mark("side work started");
                           if (triggersBound) {
                               triggersBound();
                           }
                           const auto hold = std::make_shared<WhenAllEnd>();
                           hold->done = sideWorkDone;
                           startDetached(wiring, holding(feedTheBoardPath(shell, *boards, *runtime, boardsOpen), hold),
                                         QStringLiteral("Reading the boards"));
                           if (seedMenus) {
                               menus->writeSeedMarks();
                               // The desktop can take a second to name its browser: the triggers are
                               // bound without waiting, and its starter reaches them when it is seeded.
                               startDetached(wiring, holding(MenusStartup::seedDefaultBrowserStarter(*menus, seeding), hold),
                                             QStringLiteral("Seeding the default browser's starter"));
                           }
                           startDetached(wiring, holding(askNotificationPermission(*notifications), hold),
                                         QStringLiteral("The notification permission request"));
                           TimingMarks::mark("side work handed out");
                       };
    QTimer::singleShot(0, wiring, [goesOn, runtime = &runtime, sideWork] {
        if (goesOn()) {
            runtime->whenFirstFrameDrawn([goesOn, sideWork] {
                if (goesOn()) {
                    sideWork();
                }
            });
        }
    });

    if (!env.onboarding.hasCompleted()) {
        env.onboarding.show();
        if (env.activate) {
            env.activate();
        }
    }
    co_return std::nullopt;
}

} // namespace tessarune
