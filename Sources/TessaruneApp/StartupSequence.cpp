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
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QSet>

namespace tessarune {

namespace {

QCoro::Task<> askNotificationPermission(NotificationServicing& notifications) {
    auto asking = notifications.requestPermissionIfNeeded();
    co_await asking;
}

QCoro::Task<> showMenusFailure(AlertPresenter& alerts, QString failure) {
    AlertText text{QStringLiteral("メニューを開けませんでした"),
                   QStringLiteral("メニューのデータを読み込めないため、トリガーは動作しません。\n") + failure,
                   {QStringLiteral("OK")}};
    auto presenting = alerts.present(std::move(text));
    co_await presenting;
}

} // namespace

QCoro::Task<std::optional<int>> StartupSequence::run(Environment env) {
    if (const std::optional<SelfTestChoice> choice = SelfTestChoice::parse(env.arguments)) {
        auto testing = env.runSelfTest(*choice);
        const int status = co_await testing;
        co_return status;
    }

    if (env.startActivationPolicy) {
        env.startActivationPolicy();
    }

    auto loadingLibrary = env.library.load();
    co_await loadingLibrary;

    auto readingFirst = env.settings.current();
    const GlobalSettings first = co_await readingFirst;

    if (!env.menusFailure) {
        RingRuntime& runtime = env.runtime;
        MenusStartup::Environment seeding{env.apps, env.defaultBrowser,
                                          [&runtime](const QString& key) { return runtime.isKnownBrowser(key); }};
        auto running = MenusStartup::run(env.menus, env.boardStore.get(), first.globalHotkey, std::move(seeding));
        co_await running;
        AppLog::app().info(QStringLiteral("Menu migration finished — profiles=%1 menus=%2")
                               .arg(env.menus.profiles().size())
                               .arg(env.menus.menus().size()));
        env.runtime.setMenuNavigator(env.menus);
        env.wiring.installMenuResolvers();
    } else {
        // The user has to learn that no trigger can open a menu; the launch goes on meanwhile.
        startDetached(&env.wiring, showMenusFailure(env.alerts, *env.menusFailure),
                      QStringLiteral("The alert about the menus"));
    }

    env.wiring.installBoardFeed();
    if (env.boardStore) {
        auto loadingBoards = env.boards.loadBoards({});
        co_await loadingBoards;
    }
    env.runtime.setCoordinatorItems(env.boards.globalBoard().items);

    auto readingSecond = env.settings.current();
    const GlobalSettings second = co_await readingSecond;
    env.runtime.updateCoordinatorLongPressDurationMS(second.longPressDurationMS);
    env.runtime.updateCoordinatorRingAppearance(second.ringAppearance);

    env.runtime.setLongPressDurationMS(second.longPressDurationMS);
    env.runtime.setRingAppearance(second.ringAppearance);
    // To the registry and to the executor's copy alike.
    env.wiring.applyExcludedApps(second.excludedBundleIDs);

    env.wiring.installTapDenied();
    env.runtime.rebind(env.menus.menus());
    env.wiring.installSettingsObservers();
    AppLog::app().info(QStringLiteral("TriggerRegistry active — menus=%1").arg(env.menus.menus().size()));
    env.wiring.installPanelCallbacks();

    startDetached(&env.wiring, askNotificationPermission(env.notifications),
                  QStringLiteral("The notification permission request"));

    if (!env.onboarding.hasCompleted()) {
        env.onboarding.show();
        if (env.activate) {
            env.activate();
        }
    }
    co_return std::nullopt;
}

} // namespace tessarune
