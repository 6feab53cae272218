// The library pane with 1,000 (and 10,000) saved actions in 50 groups: bucketing them, the pane's
// first build (laid out and painted once) with the widgets it made, and one edit from the
// controller's publish to the repainted pane.
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Data/Stores/GlobalLibraryStoring.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Features/Settings/Library/LibraryPane.hpp"
#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

// Odd actions are texts and even ones open URLs. With n % 50 choosing the group, 1,000 actions
// make 20 per group and 10,000 make 200.
GlobalLibrary largeLibrary(int actions = 1000) {
    GlobalLibrary library;
    for (int n = 0; n < actions; ++n) {
        library.savedActions.emplace_back(QUuid::createUuid(), QStringLiteral("アクション %1").arg(n),
                                          n % 2 ? Action::text(QStringLiteral("定型文 %1").arg(n))
                                                : Action::urlOpen(QStringLiteral("https://example.com/%1").arg(n)),
                                          QStringLiteral("グループ %1").arg(n % 50));
    }
    // The explicit order runs from group 49 down to 0, the reverse of the order in which the
    // actions first name the groups.
    for (int g = 49; g >= 0; --g) {
        library.actionGroupOrder.push_back(QStringLiteral("グループ %1").arg(g));
    }
    return library;
}

// Holds the library in memory; writes always succeed at once.
class MemoryLibraryStore final : public GlobalLibraryStoring {
public:
    explicit MemoryLibraryStore(GlobalLibrary library) : m_library(std::move(library)) {}
    QCoro::Task<GlobalLibrary> load() override {
        // Copied, so the caller can change what it gets without touching the stored library.
        GlobalLibrary copy = m_library;
        co_return copy;
    }
    QCoro::Task<> save(GlobalLibrary library) override {
        m_library = std::move(library);
        co_return;
    }

private:
    GlobalLibrary m_library;
};

void render(QWidget& widget) {
    // Made on the first call, when the application already exists as a QPixmap needs, and reused
    // so that later calls do not pay for allocating it.
    static QPixmap target(900, 700);
    // Delivers waiting layout requests now; otherwise the widget could be painted with its old
    // geometry.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

void BM_LibraryBucketing(benchmark::State& state) {
    const GlobalLibrary library = largeLibrary();
    bench::Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto buckets = LibraryGroups::actionBuckets(library);
        // Keeps the compiler from dropping the result, which nothing else reads.
        benchmark::DoNotOptimize(buckets);
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_LibraryBucketing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_LibraryPaneFirstBuild(benchmark::State& state) {
    // The controller and its library are made once, so the iterations time the pane alone.
    auto controller = GlobalLibraryController::preview(largeLibrary(int(state.range(0))));
    bench::Samples samples;
    qsizetype widgets = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto pane = std::make_unique<LibraryPane>(*controller, nullptr);
        // Lets show() lay out and polish the widgets without putting a window on the screen.
        pane->setAttribute(Qt::WA_DontShowOnScreen);
        pane->resize(900, 700);
        pane->show();
        render(*pane);
        // Taken before the widgets are counted and the pane destroyed, so neither is part of the
        // time.
        samples.add(timer.nsecsElapsed(), state);
        // findChildren returns descendants only; the one added is the pane itself.
        widgets = pane->findChildren<QWidget*>().size() + 1;
        pane.reset();
        // Widgets handed to deleteLater go now, so they do not pile up or burden the next
        // iteration.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
    state.counters["widgets"] = double(widgets);
}
BENCHMARK(BM_LibraryPaneFirstBuild)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LibraryEditRepaint(benchmark::State& state) {
    const int size = int(state.range(0));
    const GlobalLibrary library = largeLibrary(size);
    GlobalLibraryController controller;
    controller.setup(std::make_shared<MemoryLibraryStore>(library));
    QElapsedTimer sincePublish;
    bool published = false;
    // Connected before the pane: starts the clock as the publish begins.
    QObject::connect(&controller, &GlobalLibraryController::libraryChanged, [&] {
        // Each publish restarts the clock, so a sample counts from the latest one.
        sincePublish.start();
        published = true;
    });
    {
        auto loading = controller.load();
        QCoro::waitFor(std::move(loading));
    }
    LibraryPane pane(controller, nullptr);
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    pane.resize(900, 700);
    pane.show();
    // The pane's first layout and paint happen here, outside the samples.
    render(pane);
    bench::Samples samples;
    int n = 0;
    for (auto _ : state) {
        // A copy, so the rename does not touch the controller's library directly. Steps of 37
        // spread the edits over the groups: 0, 37, 74, and with 1,000 actions n = 28 wraps to 36.
        // No action repeats within the 100 iterations.
        SavedAction edited = controller.library().savedActions[size_t(n * 37 % size)];
        edited.setName(QStringLiteral("編集 %1").arg(n++));
        // Cleared before the edit starts, so a publish from loading or from the previous edit does
        // not end the wait below.
        published = false;
        auto editing = controller.addAction(edited);
        while (!published) {
            QCoreApplication::processEvents();
        }
        render(pane);
        // Measured from the publish, so the time between calling addAction and the signal is left
        // out.
        samples.add(sincePublish.nsecsElapsed(), state);
        // Lets the edit finish, its save included, before the next one starts; this wait falls
        // outside the sample.
        QCoro::waitFor(std::move(editing));
    }
    samples.report(state);
}
BENCHMARK(BM_LibraryEditRepaint)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
