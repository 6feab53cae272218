// The Settings window's speed with 200 profiles and 1,000 menus: its first full frame (cold: the
// first one built in the process; warm: later ones), and a click on a sidebar row to the repainted
// window showing that row's pane.
#include "LargeMenuStore.hpp"

#include "Core/Services/NoOps/RecordingDoubles.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/GlobalSettingsViewModel.hpp"
#include "Features/Settings/SettingsNavigator.hpp"
#include "Features/Settings/SettingsSidebar.hpp"
#include "Features/Settings/SettingsWindow.hpp"
#include "Features/Settings/SidebarList.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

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
                                   nullptr, [] {}};
    }
};

SettingsBenchWorld& world() {
    static SettingsBenchWorld* w = new SettingsBenchWorld;
    return *w;
}

class Samples {
public:
    void add(qint64 nanoseconds, benchmark::State& state) {
        m_ms.push_back(double(nanoseconds) / 1e6);
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    void report(benchmark::State& state) {
        if (m_ms.empty()) {
            return;
        }
        std::sort(m_ms.begin(), m_ms.end());
        auto at = [&](double p) { return m_ms[std::min(m_ms.size() - 1, std::size_t(p * double(m_ms.size())))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = m_ms.back();
    }

private:
    std::vector<double> m_ms;
};

// Lays out and paints the whole window once, as its first frame on screen would.
void renderWindow(QWidget& window) {
    static QPixmap target(1080, 700);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    target.fill(Qt::transparent);
    window.render(&target, {}, {}, QWidget::DrawChildren);
}

void BM_SettingsWindowFirstFrame(benchmark::State& state) {
    SettingsBenchWorld& w = world();
    Samples samples;
    qint64 cold = -1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<SettingsWindow>(w.environment());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        renderWindow(*window);
        const qint64 elapsed = timer.nsecsElapsed();
        if (cold < 0) {
            cold = elapsed;
            state.SetIterationTime(double(elapsed) / 1e9);
        } else {
            samples.add(elapsed, state);
        }
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
    state.counters["cold_ms"] = double(cold) / 1e6;
}
BENCHMARK(BM_SettingsWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void clickRow(SidebarList* list, int index) {
    const QPointF at = QRectF(list->rowRect(index)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QApplication::sendEvent(list, &release);
}

// Alternates between application profiles, the library and About, repainting the window each time.
void BM_SettingsRowClickShowsPane(benchmark::State& state) {
    SettingsBenchWorld& w = world();
    SettingsWindow window(w.environment());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    renderWindow(window);
    SidebarList* profiles = window.sidebar()->profileList();
    SidebarList* settings = window.sidebar()->settingsList();
    const int library = profiles->find([](const SidebarRow& r) { return r.title == QStringLiteral("ライブラリ"); });
    const int about = settings->find([](const SidebarRow& r) { return r.title == QStringLiteral("About"); });
    const std::vector<std::pair<SidebarList*, int>> targets{
        {profiles, 10}, {settings, about}, {profiles, 120}, {profiles, library}, {profiles, 60}};
    Samples samples;
    size_t next = 0;
    for (auto _ : state) {
        const auto [list, index] = targets[next++ % targets.size()];
        QElapsedTimer timer;
        timer.start();
        clickRow(list, index);
        renderWindow(window);
        samples.add(timer.nsecsElapsed(), state);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
}
BENCHMARK(BM_SettingsRowClickShowsPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
