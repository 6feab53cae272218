// The launch steps over a large menus store (200 profiles, 1,000 menus): from opening the store to
// the moment every trigger is handed to the ring runtime. Then the same over an empty store against
// one with a menu of 10,000 items and a library of 10,000 saved actions, with the longest time the
// main thread went without turning its event loop and the memory the launch added.
#include "LargeMenuStore.hpp"
#include "ProcessFigures.hpp"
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
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace tessarune;

namespace {

// Runs the launch steps over the menus store at `storePath` and the library file at `libraryPath`;
// answers the number of menus bound, or -1 when the triggers were not bound.
int launchOnce(const QString& storePath, const QString& libraryPath, const QString& settingsDir, const QString& suffix) {
    auto menuStore = std::make_shared<MenuStore>(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath)));
    MenusController menus;
    menus.setSeedDefaults(UserDefaults(QStringLiteral("bench-seeds-") + suffix));
    menus.setup(menuStore);
    BoardsController boards;
    GlobalLibraryController library;
    library.setup(std::make_shared<GlobalLibraryStore>(libraryPath));
    GlobalSettingsStore settings(UserDefaults(QStringLiteral("bench-settings")), settingsDir + QStringLiteral("/x.json"),
                                 settingsDir + QStringLiteral("/h.json"));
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
    if (runtime.calls.isEmpty() || !runtime.calls.last().startsWith(QStringLiteral("rebind "))) {
        return -1;
    }
    return runtime.calls.last().mid(7).toInt();
}

void BM_StartupToTriggersBound(benchmark::State& state) {
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("menus.store"));
    {
        MenuStore store(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath)));
        bench::fillLargeMenuStore(store);
    }
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int bound = launchOnce(storePath, dir.filePath(QStringLiteral("library.json")), dir.path(),
                                     QString::number(++round));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (bound != bench::menuCount) {
            state.SkipWithError("the triggers were not bound with every menu");
        }
    }
}

// Arg 0: empty stores. Arg 1: one list menu of 10,000 items and 10,000 saved actions in 50 groups.
void BM_StartupWithLargeData(benchmark::State& state) {
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("menus.store"));
    const QString libraryPath = dir.filePath(QStringLiteral("library.json"));
    const bool large = state.range(0) != 0;
    if (large) {
        MenuStore store(DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(storePath)));
        bench::fillLongListMenu(store);
        QCoro::waitFor(GlobalLibraryStore(libraryPath).save(bench::largeLibrary()));
    }
    int round = 0;
    double longestStallMs = 0;
    double addedKiB = 0;
    for (auto _ : state) {
        // A heartbeat on the main thread: the longest gap between its beats is the longest block.
        QElapsedTimer sinceBeat;
        double stall = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceBeat.nsecsElapsed()) / 1e6);
            sinceBeat.restart();
        });
        const double before = bench::residentKiB();
        QElapsedTimer clock;
        clock.start();
        sinceBeat.start();
        heartbeat.start();
        const int bound = launchOnce(storePath, libraryPath, dir.path(), QStringLiteral("large-%1-%2").arg(large).arg(++round));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        heartbeat.stop();
        longestStallMs = std::max(longestStallMs, stall);
        addedKiB = std::max(addedKiB, bench::residentKiB() - before);
        if (bound < 1) {
            state.SkipWithError("the triggers were not bound");
        }
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["rss_added_MiB"] = addedKiB / 1024;
    state.counters["rss_MiB"] = bench::residentKiB() / 1024;
}

} // namespace

BENCHMARK(BM_StartupToTriggersBound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupWithLargeData)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
