// The launch steps over a large menus store (200 profiles, 1,000 menus): from opening the store to
// the moment every trigger is handed to the ring runtime.
#include "LargeMenuStore.hpp"
#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Stores/BoardsController.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStore.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Platform/Fake/FakeDefaultBrowser.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "TessaruneApp/ActionFailures.hpp"
#include "TessaruneApp/AppRuntimeBridge.hpp"
#include "TessaruneApp/AppWindowBridge.hpp"
#include "TessaruneApp/RuntimeWiring.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/StartupSequence.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace tessarune;

namespace {

void BM_StartupToTriggersBound(benchmark::State& state) {
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("menus.store"));
    {
        MenuStore store(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath)));
        bench::fillLargeMenuStore(store);
    }
    int round = 0;
    for (auto _ : state) {
        const QString suffix = QString::number(++round);
        QElapsedTimer clock;
        clock.start();
        auto menuStore = std::make_shared<MenuStore>(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath)));
        MenusController menus;
        menus.setSeedDefaults(UserDefaults(QStringLiteral("bench-seeds-") + suffix));
        menus.setup(menuStore);
        BoardsController boards;
        GlobalLibraryController library;
        library.setup(std::make_shared<GlobalLibraryStore>(dir.filePath(QStringLiteral("library.json"))));
        GlobalSettingsStore settings(UserDefaults(QStringLiteral("bench-settings")), dir.filePath(QStringLiteral("x.json")),
                                     dir.filePath(QStringLiteral("h.json")));
        FakeDesktopAppIndex apps;
        FakeDefaultBrowser browser;
        test::RecordingRingRuntime runtime;
        test::RecordingOnboarding onboarding;
        onboarding.completed = true;
        test::RecordingNotifications notifications;
        test::RecordingAlerts alerts;
        test::RecordingAccessibility accessibility;
        LiveAppClock appClock;
        AppRuntimeBridge bridge;
        AppWindowBridge windows;
        ActionFailures failures({alerts, notifications, accessibility, appClock});
        RuntimeWiring wiring({runtime, menus, boards, bridge, windows, failures,
                              [](Action, std::optional<CapturedTarget>) -> QCoro::Task<> { co_return; }, {}, {}});
        StartupSequence::Environment environment{
            {QStringLiteral("tessarune")}, menus, boards, library, settings, nullptr, std::nullopt, apps, browser, runtime,
            wiring, onboarding, notifications, alerts, {}, {}, {}};
        QCoro::waitFor(StartupSequence::run(std::move(environment)));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (runtime.calls.isEmpty() || runtime.calls.last() != QStringLiteral("rebind %1").arg(bench::menuCount)) {
            state.SkipWithError("the triggers were not bound with every menu");
        }
    }
}

} // namespace

BENCHMARK(BM_StartupToTriggersBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
