// From execute() to the input arriving at a focused window of this process: a key combination, and a
// text pasted through the clipboard. Needs an X display with XTest (run under scripts/with-xvfb.sh);
// without one the benchmarks report an error and measure nothing.
#include "Support/LiveExecutor.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include "PumpUntil.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessarune;

namespace {

// A line edit that notes when a key press arrives.
class ArrivalField : public QLineEdit {
public:
    bool pressed = false;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        pressed = true;
        QLineEdit::keyPressEvent(event);
    }
};

struct LiveRig : test::LiveExecutor {
    ArrivalField field;

    // Shows the field focused and in front; false when the desktop cannot do it.
    bool ready() {
        if (!connection->isAvailable() || !windows->isAvailable()) {
            return false;
        }
        field.resize(300, 40);
        field.show();
        field.activateWindow();
        field.setFocus();
        return bench::pumpUntil([&] { return field.isActiveWindow() && field.hasFocus() && capture->capture().has_value(); });
    }
};

// Starts the execution and pumps until `arrived`; the measured time covers both. Errors end the run.
void measure(benchmark::State& state, LiveRig& rig, const Action& action, const std::function<void()>& reset,
             const std::function<bool()>& arrived) {
    const std::optional<CapturedTarget> target = rig.capture->capture();
    for (auto _ : state) {
        reset();
        QElapsedTimer timer;
        timer.start();
        std::exception_ptr failure;
        bool finished = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                auto running = rig.executor->execute(action, target);
                co_await running;
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
        };
        auto task = run();
        const bool ok = bench::pumpUntil([&] { return finished && arrived(); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (failure || !ok) {
            state.SkipWithError(failure ? "execute failed" : "the input did not arrive");
            break;
        }
    }
}

// Waits until the desktop entries have been read (off the main thread, as at start-up).
bool awaitIndex(LiveRig& rig) {
    const QFuture<void> loaded = rig.index->loaded();
    return bench::pumpUntil([&] { return loaded.isFinished(); }, 10000);
}

// What opening the ring pays to note the application in front (the desktop entries read beforehand).
void BM_CaptureFrontmost(benchmark::State& state) {
    LiveRig rig;
    if (!rig.ready() || !awaitIndex(rig)) {
        state.SkipWithError("needs an X display with a window manager and XTest");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.capture->capture());
    }
}
BENCHMARK(BM_CaptureFrontmost)->Unit(benchmark::kMicrosecond);

// The first capture after start-up: a new connection (which interned its atoms when it connected)
// and the index's snapshot already in, so the ring's first open reads no file and interns nothing.
void BM_CaptureFrontmostFirstUse(benchmark::State& state) {
    LiveRig rig;
    if (!rig.ready() || !awaitIndex(rig)) {
        state.SkipWithError("needs an X display with a window manager and XTest");
        return;
    }
    auto clock = std::make_shared<LiveAppClock>();
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = std::make_shared<X11Connection>();
        FrontmostCapture capture(std::make_shared<EwmhWindowSystem>(connection), rig.index, clock);
        state.ResumeTiming();
        const std::optional<CapturedTarget> target = capture.capture();
        if (!target) {
            state.SkipWithError("nothing in front");
            break;
        }
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_CaptureFrontmostFirstUse)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One reading of the applications folders: what the first capture paid on the main thread before the
// reading moved off it.
void BM_ReadDesktopEntries(benchmark::State& state) {
    const QStringList folders = XdgDesktopAppIndex::applicationFolders();
    for (auto _ : state) {
        benchmark::DoNotOptimize(XdgDesktopAppIndex::Snapshot::read(folders));
    }
}
BENCHMARK(BM_ReadDesktopEntries)->Unit(benchmark::kMillisecond);

void BM_ExecuteKeystrokeToArrival(benchmark::State& state) {
    LiveRig rig;
    if (!rig.ready()) {
        state.SkipWithError("needs an X display with a window manager and XTest");
        return;
    }
    // Shift-A: a key the field takes without side effects.
    measure(state, rig, Action::keystroke(KeyCombo(0, EventFlags::maskShift)),
            [&] { rig.field.pressed = false; }, [&] { return rig.field.pressed; });
}
BENCHMARK(BM_ExecuteKeystrokeToArrival)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_ExecuteTextToArrival(benchmark::State& state) {
    LiveRig rig;
    if (!rig.ready()) {
        state.SkipWithError("needs an X display with a window manager and XTest");
        return;
    }
    const QString text = QStringLiteral("日本語 text ✓");
    measure(state, rig, Action::text(text), [&] { rig.field.clear(); }, [&] { return rig.field.text() == text; });
}
BENCHMARK(BM_ExecuteTextToArrival)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
