// The appearance pane's speed on a live display: a step of a slider to the preview's repainted frame
// on the X server (a Damage notification, as a compositor would see it) while the saves the steps
// start run behind; and showing the pane with its preview inside an open window, from the show call
// until both the pane and the preview's ring have painted.
#include "DamageWatch.hpp"
#include "PumpUntil.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Features/LurelRing/Panel/FloatingLurelPanel.hpp"
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/Settings/Shared/GlobalSettingsViewModel.hpp"
#include "Features/Settings/Panes/AppearanceControls.hpp"
#include "Features/Settings/Panes/AppearancePane.hpp"
#include "Features/Settings/Panes/AppearancePreviewController.hpp"
#include "Platform/Linux/QtScreenLayout.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/X11FloatingWindowSupport.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace tessarune;
using bench::DamageWatch;

namespace {

// Settings files in a folder of their own, never the user's.
struct PaneBenchWorld {
    QTemporaryDir dir;
    // Read by the member initializer, before the constructor body replaces the variable, so the
    // destructor can put the old value back.
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    std::shared_ptr<X11Connection> connection = std::make_shared<X11Connection>();
    QtScreenLayout screens;
    // Takes `connection`, so it has to be declared after it.
    X11FloatingWindowSupport floating{connection};
    std::unique_ptr<GlobalSettingsViewModel> settings;

    PaneBenchWorld() {
        // Set before the store is built, so that a lookup of the config folder during construction
        // finds the temporary one.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        settings = std::make_unique<GlobalSettingsViewModel>(std::make_shared<GlobalSettingsStore>(
            UserDefaults(QStringLiteral("panes-bench")), dir.path() + QStringLiteral("/excluded_apps.json"),
            dir.path() + QStringLiteral("/global_hotkey.json")));
    }
    ~PaneBenchWorld() { qputenv("XDG_CONFIG_HOME", oldConfig); }
};

struct Percentiles {
    std::vector<double> ms;
    // Sorts `ms` in place, so the order in which samples were taken is lost. With no samples it
    // adds no counters.
    void report(benchmark::State& state) {
        if (ms.empty()) {
            return;
        }
        std::sort(ms.begin(), ms.end());
        // The index is p times the size, cut to a whole number and held to the last element. With
        // 300 samples p50 reads index 150 and p99 index 297; with 100 samples p99 reads index 99,
        // the same as the maximum.
        auto at = [&](double p) { return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = ms.back();
    }
};

void BM_AppearanceSliderStepToPreviewFrame(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    PaneBenchWorld world;
    AppearancePane pane(*world.settings, {world.screens, &world.floating});
    pane.resize(560, 980);
    pane.show();
    FloatingLurelPanel* panel = pane.preview().panel();
    // The null check comes first because the wait uses the panel. The window must be exposed
    // before its frames can be timed.
    if (panel == nullptr || !bench::pumpUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); })) {
        state.SkipWithError("the preview did not come up");
        return;
    }
    // The condition never holds, so this runs the event loop for the whole 300 ms and the false
    // result is expected.
    bench::pumpUntil([] { return false; }, 300); // the first frames and the load settle
    if (!bench::pumpUntil([&] { return world.settings->isLoaded(); })) {
        state.SkipWithError("the settings were not read");
        return;
    }
    DamageWatch damage(std::uint32_t(panel->winId()));
    if (!damage.isAvailable()) {
        state.SkipWithError("the X server has no Damage extension");
        return;
    }
    QSlider* slider = pane.ringScaleSlider()->slider();
    Percentiles samples;
    int direction = 1;
    for (auto _ : state) {
        // Back and forth across the range, one step at a time, as a dragged thumb moves.
        if (slider->value() >= slider->maximum() - 10 || slider->value() <= slider->minimum() + 10) {
            // Turning round 10 short of either end keeps the steps real changes. A step against
            // the end itself would leave the value as it was, and with nothing to repaint the wait
            // below could run to its limit.
            direction = -direction;
        }
        // Clears earlier damage before the clock starts; a leftover notification would otherwise
        // end the wait at once.
        damage.resetMapped();
        QElapsedTimer timer;
        timer.start();
        // The slider moves by its page step and emits its signals inside this call, so directly
        // connected handlers are part of the measured time.
        slider->triggerAction(direction > 0 ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        // processEvents() without a time limit returns when nothing is pending, so this loop polls
        // without sleeping and adds no pause to the sample.
        while (!damage.drawn()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (timer.elapsed() > 2000) {
                state.SkipWithError("no frame arrived");
                return;
            }
        }
        const qint64 elapsed = timer.nsecsElapsed();
        samples.ms.push_back(double(elapsed) / 1e6);
        // The benchmark library wants seconds, while the percentiles are kept in milliseconds:
        // 2,500,000 ns is stored as 2.5 above and passed as 0.0025 here.
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    samples.report(state);
    // Every step started an edit; they end behind the frames, and an empty one ends after them.
    auto last = world.settings->edit([](GlobalSettings&) {});
    // Gives the edits up to 5 seconds to end while `world` and its temporary folder still exist;
    // both go when the function returns.
    bench::pumpUntil([&] { return last.isReady(); }, 5000);
}
BENCHMARK(BM_AppearanceSliderStepToPreviewFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False lets the event go on to the widget, so counting does not stop it from painting.
        return false;
    }
};

void BM_AppearancePaneShowWithPreview(benchmark::State& state) {
    if (!bench::haveX11Display()) {
        state.SkipWithError("needs an X display");
        return;
    }
    PaneBenchWorld world;
    // The pane shows inside a window that is open already, as in the Settings window.
    QWidget window;
    window.resize(560, 980);
    // Declared after its parent window, so it is destroyed first and detaches itself; the window
    // would otherwise try to delete an object on the stack.
    AppearancePane pane(*world.settings, {world.screens, &world.floating}, &window);
    pane.resize(560, 980);
    // An explicitly hidden child stays hidden when its parent is shown, which leaves the first
    // show of the pane to the timed loop.
    pane.hide();
    window.show();
    if (!bench::pumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); })) {
        state.SkipWithError("the window did not come up");
        return;
    }
    PaintCounter panePaints;
    pane.installEventFilter(&panePaints);
    Percentiles samples;
    Percentiles inCall;
    Percentiles paneFrames;
    Percentiles ringFrames;
    for (auto _ : state) {
        // This counter lives through all passes, so a new paint shows as a rise above the count at
        // the start: from 7, the pane has painted once it reads 8.
        const int before = panePaints.paints;
        QElapsedTimer timer;
        timer.start();
        pane.show();
        inCall.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        // A new counter for each open starts at zero and needs no earlier count. It is installed
        // after show() returns, so it sees paints from then on.
        PaintCounter ringPaints;
        pane.preview().panel()->ringView().installEventFilter(&ringPaints);
        // -1 means not painted yet. The condition notes each time once, when it first sees the
        // paint between turns of the event loop, and holds when both are set.
        double paneAt = -1, ringAt = -1;
        if (!bench::pumpUntil([&] {
                if (paneAt < 0 && panePaints.paints > before) {
                    paneAt = double(timer.nsecsElapsed()) / 1e6;
                }
                if (ringAt < 0 && ringPaints.paints > 0) {
                    ringAt = double(timer.nsecsElapsed()) / 1e6;
                }
                return paneAt >= 0 && ringAt >= 0;
            })) {
            state.SkipWithError("the pane or its preview never painted");
            return;
        }
        const qint64 elapsed = timer.nsecsElapsed();
        samples.ms.push_back(double(elapsed) / 1e6);
        paneFrames.ms.push_back(paneAt);
        ringFrames.ms.push_back(ringAt);
        state.SetIterationTime(double(elapsed) / 1e9);
        pane.preview().panel()->ringView().removeEventFilter(&ringPaints);
        pane.hide();
        // Outside the sample: 30 ms of event loop let the hide settle before the next open.
        bench::pumpUntil([] { return false; }, 30);
    }
    samples.report(state);
    // report() sorted only `samples`; these three need their own sort before the middle element is
    // a median.
    std::sort(inCall.ms.begin(), inCall.ms.end());
    std::sort(paneFrames.ms.begin(), paneFrames.ms.end());
    std::sort(ringFrames.ms.begin(), ringFrames.ms.end());
    // With 100 opens this reads index 50. Each list is sorted on its own, so the three medians may
    // come from different opens and need not add up.
    state.counters["pane_painted_p50_ms"] = paneFrames.ms.empty() ? 0.0 : paneFrames.ms[paneFrames.ms.size() / 2];
    state.counters["ring_painted_p50_ms"] = ringFrames.ms.empty() ? 0.0 : ringFrames.ms[ringFrames.ms.size() / 2];
    state.counters["in_show_call_p50_ms"] = inCall.ms.empty() ? 0.0 : inCall.ms[inCall.ms.size() / 2];
}
BENCHMARK(BM_AppearancePaneShowWithPreview)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
