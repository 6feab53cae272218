// The Settings window's speed with 200 profiles and 1,000 menus: its first full frame (cold: the
// first one built in the process; warm: later ones), and a click on a sidebar row to the repainted
// window showing that row's pane; at the opening size and at the smallest.
#include "LargeMenuStore.hpp"

#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelDimensions.hpp"
#include "DesignSystem/Typography.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Shared/SettingsNavigator.hpp"
#include "Features/Settings/Sidebar/SettingsSidebar.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/Sidebar/SidebarList.hpp"
#include "Platform/Fake/FakeScreenLayout.hpp"
#include "BenchSamples.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace tessarune;

namespace {

struct SettingsBenchWorld {
    QTemporaryDir dir;
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    std::unique_ptr<GlobalLibraryController> library = GlobalLibraryController::preview({});
    GlobalSettingsViewModel settings{std::make_shared<GlobalSettingsStore>(
        UserDefaults(QStringLiteral("SettingsWindowBench")), dir.path() + QStringLiteral("/excluded.json"),
        dir.path() + QStringLiteral("/hotkey.json"))};
    SettingsNavigator navigator;
    FakeWindowSystem windows;
    FakeDesktopAppIndex index;
    IconPixmapCache cache;
    AppIconLoader icons{cache};
    AppCatalog installed{index};
    RunningAppCatalog running{windows, index, QStringLiteral("tessarune"), std::nullopt};

    SettingsBenchWorld() {
        bench::fillLargeMenuStore(*store);
        menus.setup(store);
        QCoro::waitFor(menus.load());
    }
    SettingsEnvironment environment() {
        return SettingsEnvironment{menus, *library, settings, navigator, running, installed, icons, index,
                                   std::make_shared<FakeInputPermissions>(), std::make_shared<RecordingURLOpener>(),
                                   nullptr, std::make_shared<FakeScreenLayout>(), nullptr, [] {}};
    }
};

SettingsBenchWorld& world() {
    static SettingsBenchWorld* w = new SettingsBenchWorld;
    return *w;
}

using bench::Samples;

// The main thread's processor time: what a frame costs whatever else the machine is doing.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Lays out and paints the whole window once, as its first frame on screen would.
void renderWindow(QWidget& window) {
    static QPixmap target;
    if (target.size() != window.size()) {
        target = QPixmap(window.size());
    }
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    target.fill(Qt::transparent);
    window.render(&target, {}, {}, QWidget::DrawChildren);
}

// The window at its opening size, or at its smallest (where the profile editor folds the sidebar).
void firstFrame(benchmark::State& state, QSize size) {
    SettingsBenchWorld& w = world();
    Samples samples;
    qint64 cold = -1;
    // What the first frame in a process pays before any of the window's own work: the Japanese
    // face's first layout and the first symbol drawn. Measured apart so the cold figure can be read.
    QElapsedTimer process;
    process.start();
    {
        QPixmap scratch(64, 64);
        QPainter painter(&scratch);
        painter.setFont(Typography::font(12.5));
        painter.drawText(QRectF(scratch.rect()), QStringLiteral("グローバル"));
        state.counters["font_ms"] = double(process.nsecsElapsed()) / 1e6;
        process.restart();
        paintSymbol(painter, QRectF(scratch.rect()), QStringLiteral("globe"), 12, Qt::black);
        state.counters["symbol_ms"] = double(process.nsecsElapsed()) / 1e6;
    }
    double coldCpu = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = threadCpuNs();
        auto window = std::make_unique<SettingsWindow>(w.environment());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(size);
        window->show();
        renderWindow(*window);
        const qint64 elapsed = timer.nsecsElapsed();
        if (cold < 0) {
            cold = elapsed;
            coldCpu = double(threadCpuNs() - cpuStart) / 1e6;
            state.SetIterationTime(double(elapsed) / 1e9);
        } else {
            samples.add(elapsed, state);
        }
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
    state.counters["cold_ms"] = double(cold) / 1e6;
    state.counters["cold_cpu_ms"] = coldCpu;
}
void BM_SettingsWindowFirstFrame(benchmark::State& state) {
    firstFrame(state, LurelWindowSize::settingsScene);
}
BENCHMARK(BM_SettingsWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SettingsWindowFirstFrameSmallest(benchmark::State& state) {
    firstFrame(state, SettingsWindow::minimumContentSize);
}
BENCHMARK(BM_SettingsWindowFirstFrameSmallest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void clickRow(SidebarList* list, int index) {
    const QPointF at = QRectF(list->rowRect(index)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QApplication::sendEvent(list, &release);
}

// Alternates between application profiles, the library and About, repainting the window each time;
// at the smallest size the sidebar's panel folds for each profile and comes back for the others.
void rowClicks(benchmark::State& state, QSize size) {
    SettingsBenchWorld& w = world();
    SettingsWindow window(w.environment());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(size);
    window.show();
    renderWindow(window);
    SidebarList* profiles = window.sidebar()->profileList();
    SidebarList* settings = window.sidebar()->settingsList();
    const int library = profiles->find([](const SidebarRow& r) { return r.title == QStringLiteral("ライブラリ"); });
    const int about = settings->find([](const SidebarRow& r) { return r.title == QStringLiteral("About"); });
    const std::vector<std::pair<SidebarList*, int>> targets{
        {profiles, 10}, {settings, about}, {profiles, 120}, {profiles, library}, {profiles, 60}};
    Samples samples;
    std::vector<double> cpu;
    size_t next = 0;
    for (auto _ : state) {
        const auto [list, index] = targets[next++ % targets.size()];
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = threadCpuNs();
        clickRow(list, index);
        renderWindow(window);
        samples.add(timer.nsecsElapsed(), state);
        cpu.push_back(double(threadCpuNs() - cpuStart) / 1e6);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
    std::sort(cpu.begin(), cpu.end());
    state.counters["p99_cpu_ms"] = cpu.empty() ? 0 : cpu[std::min(cpu.size() - 1, std::size_t(0.99 * double(cpu.size())))];
}
void BM_SettingsRowClickShowsPane(benchmark::State& state) {
    rowClicks(state, LurelWindowSize::settingsScene);
}
BENCHMARK(BM_SettingsRowClickShowsPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SettingsRowClickShowsPaneSmallest(benchmark::State& state) {
    rowClicks(state, SettingsWindow::minimumContentSize);
}
BENCHMARK(BM_SettingsRowClickShowsPaneSmallest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
