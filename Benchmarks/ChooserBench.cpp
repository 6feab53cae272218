// The choosers' speed: a keystroke in the symbol search (the search alone, and search, relayout and
// repaint of the tab), the first frame of the icon picker, the application grid and the profile
// picker with 500 installed and 30 running applications (cold: the first one built in the process;
// warm: later ones), and frames while the "すべて" grid and the application grid scroll with their
// icons filling in.
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/IconGridView.hpp"
#include "DesignSystem/Components/SearchField.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/Choosers/AppCatalog.hpp"
#include "Features/Settings/Choosers/AppPickerGrid.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Features/Settings/Choosers/RunningAppProfilePicker.hpp"
#include "Features/Settings/Choosers/SymbolLibrary.hpp"
#include "Features/Settings/Choosers/SymbolsTab.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Fake/FakeWindowSystem.hpp"

#include "BenchApps.hpp"
#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>


#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tessarune;

namespace {

// Twenty texts, used in turn, that mimic typing words letter by letter in Latin and Japanese.
// Neighbours differ, also from the last back to the first, so each one set in a field is a real
// change. 400 iterations go through the list 20 times, 200 go through it 10 times.
const QStringList keystrokes = {
    QStringLiteral("s"),     QStringLiteral("st"),     QStringLiteral("sta"),  QStringLiteral("star"),
    QStringLiteral("star."), QStringLiteral("star.f"), QStringLiteral("a"),    QStringLiteral("ar"),
    QStringLiteral("arr"),   QStringLiteral("arro"),   QStringLiteral("arrow"), QStringLiteral("f"),
    QStringLiteral("fi"),    QStringLiteral("fil"),    QStringLiteral("fill"), QStringLiteral("検"),
    QStringLiteral("検索"),  QStringLiteral("m"),      QStringLiteral("ma"),   QStringLiteral("mail")};

using bench::Samples;

void renderOnce(QWidget& widget) {
    // Created on the first call, because a QPixmap needs the application object to exist, and kept
    // so that later frames do not pay for allocating it.
    static QPixmap target(600, 1200);
    bench::renderInto(widget, target);
}

// 500 installed applications with PNG icons on disk, 30 of them running.
struct AppWorld : bench::BenchAppServices {
    AppWorld() {
        // Every 17th entry gets a window: indexes 0, 17, 34 and so on up to 493 make 30, which is
        // also the cap. With as many icon files as entries, no two applications share an icon
        // file.
        bench::addBenchApps(index, windows, dir, 500, 500, 17, 30);
        for (int i = int(windows.windows.size()); i < 30; ++i) {
            const auto id = std::uint64_t(10000 + i);
            windows.windows.push_back({id, 5000 + i, {}, {}});
            index.applications.insert(id, WindowApplication{std::nullopt, QStringLiteral("/opt/tool%1").arg(i)});
        }
        installed.loadIfNeeded();
        // Events are processed until the catalog reports that it has loaded, so the widgets built
        // later start from a full list and no measured frame includes the load.
        while (!installed.didLoad()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

// Built on first use, after QApplication exists, and never deleted, so its pixmaps and widgets'
// services are not torn down after the application is gone. The benchmarks that call it share one
// icon cache, so icons loaded by one can already be there for the next.
AppWorld& world() {
    static AppWorld* shared = new AppWorld;
    return *shared;
}

void BM_SymbolSearchAlone(benchmark::State& state) {
    SymbolLibrary::entries(); // parsed once per process, before the first keystroke is timed
    Samples samples;
    qsizetype i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QStringList found = SymbolLibrary::search(keystrokes[i++ % keystrokes.size()], 400);
        // Using the result keeps the compiler from dropping the search as dead code.
        benchmark::DoNotOptimize(found.size());
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_SymbolSearchAlone)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_SymbolTabKeystroke(benchmark::State& state) {
    SymbolsTab tab(LurelIcon::sfSymbol(QStringLiteral("star.fill")));
    tab.resize(312, 420);
    // A frame drawn before the loop keeps the tab's first layout and paint out of the keystroke
    // times.
    renderOnce(tab);
    Samples samples;
    qsizetype i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        tab.searchField()->setText(keystrokes[i++ % keystrokes.size()]);
        renderOnce(tab);
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_SymbolTabKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// One frame per wheel step down the whole symbol list.
void BM_AllSymbolsScrollFrame(benchmark::State& state) {
    SymbolsTab tab(LurelIcon::sfSymbol(QStringLiteral("star.fill")));
    tab.resize(312, 420);
    tab.setCategory(SymbolCategory::all);
    renderOnce(tab);
    QScrollBar* bar = tab.grid()->verticalScrollBar();
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Each step is 105 pixels, and a step that would pass the end goes back to the top
        // instead. With a maximum of 1000, the bar goes 0, 105 and so on to 945, then to 0 because
        // 1050 is too far.
        bar->setValue(bar->value() + 3 * 35 > bar->maximum() ? 0 : bar->value() + 3 * 35);
        // Only the grid is drawn, so the rest of the tab adds nothing to the frame time.
        renderOnce(*tab.grid());
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_AllSymbolsScrollFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

template <class Build>
void firstFrame(benchmark::State& state, Build build) {
    // world() is evaluated before the timed loop starts, so creating the 500 applications and
    // their icon files is not counted in the cold frame.
    bench::firstFrames(state, world(), build, renderOnce);
}

void BM_IconPickerFirstFrame(benchmark::State& state) {
    firstFrame(state, [](AppWorld& apps) {
        // The services come from the shared world, which outlives the picker; the picker itself is
        // destroyed at the end of its iteration, after its frame has been timed.
        return std::make_unique<IconPickerView>(LurelIcon::sfSymbol(QStringLiteral("star.fill")),
                                                IconPickerView::Services{apps.installed, apps.icons, &apps.index,
                                                                         UserDefaults(QStringLiteral("ChooserBench"))});
    });
}
BENCHMARK(BM_IconPickerFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_AppGridFirstFrame(benchmark::State& state) {
    firstFrame(state, [](AppWorld& apps) {
        auto grid = std::make_unique<AppPickerGrid>(apps.installed, apps.icons, QStringLiteral("org.example.app3"));
        // The size is set inside the build, so the first layout already happens at the size that
        // is drawn.
        grid->resize(312, 260);
        return grid;
    });
}
BENCHMARK(BM_AppGridFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_ProfilePickerFirstFrame(benchmark::State& state) {
    firstFrame(state, [](AppWorld& apps) {
        auto picker = std::make_unique<RunningAppProfilePicker>(apps.running, apps.installed, apps.icons,
                                                                QStringList{QStringLiteral("org.example.app0")});
        // Refreshing here makes the reading of the running applications part of the measured first
        // frame.
        apps.running.refresh();
        return picker;
    });
}
BENCHMARK(BM_ProfilePickerFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// A keystroke in the profile picker that lists most installed applications.
void BM_ProfilePickerSearchKeystroke(benchmark::State& state) {
    AppWorld& apps = world();
    RunningAppProfilePicker picker(apps.running, apps.installed, apps.icons, {});
    apps.running.refresh();
    renderOnce(picker);
    // Five queries taken in turn, so the 50 iterations time each of them ten times.
    const QStringList queries = {QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app"),
                                 QStringLiteral("application 1"), QStringLiteral("")};
    Samples samples;
    qsizetype i = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        picker.searchField()->setText(queries[i++ % queries.size()]);
        renderOnce(picker);
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_ProfilePickerSearchKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// Frames while the application grid scrolls, its icons arriving from the worker in between.
void BM_AppGridScrollFrame(benchmark::State& state) {
    AppWorld& apps = world();
    AppPickerGrid grid(apps.installed, apps.icons, std::nullopt);
    grid.resize(312, 260);
    // The first layout and paint happen here, before timing. The icons are deliberately not waited
    // for, so they can arrive while the grid scrolls.
    renderOnce(grid);
    QScrollBar* bar = grid.grid()->verticalScrollBar();
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Kept inside the timed part, so a frame also pays for handling the icons delivered just
        // before it.
        QApplication::processEvents(); // icons that came in since the last frame
        // Moves 40 pixels a frame and returns to the top when the next step would pass the end:
        // with a maximum of 100 the positions are 0, 40, 80, 0.
        bar->setValue(bar->value() + 40 > bar->maximum() ? 0 : bar->value() + 40);
        renderOnce(*grid.grid());
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_AppGridScrollFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
