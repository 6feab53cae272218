// The recorders' and macro and library editors' speed: a key press to the recorded combination shown
// (and how many loop turns until the keyboard is given back), a 200-step macro editor opening and its
// add, move and delete, and a library picker of 1,000 saved actions opening.
#include "Features/Settings/ActionEditors/Recording/KeyRecorderView.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/ActionEditors/MacroStepEditor.hpp"
#include "Platform/Fake/FakeKeyboardCapture.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>

#include <benchmark/benchmark.h>

using namespace tessarune;
using tessarune::bench::Samples;

namespace {

// Makes one pass without waiting: posted events are delivered first, then whatever else is already
// pending. A timer that is not yet due stays pending.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_KeyPressToCombinationShown(benchmark::State& state) {
    FakeKeyboardCapture keyboard;
    // Locals are destroyed in reverse order, so the view goes before the hub it was given, and the
    // hub before the keyboard it points to. Keep this order when adding objects.
    KeyRecordingHub hub(&keyboard, nullptr);
    std::optional<KeyCombo> stored;
    KeyRecorderView view(hub, {[&] { return stored; }, [&](std::optional<KeyCombo> c) { stored = c; }});
    view.resize(360, 44);
    view.show();
    settle();
    Samples samples;
    int turnsToRelease = 0;
    for (auto _ : state) {
        // The click comes before the timer starts, so the sample covers only the key event and the
        // paint.
        view.click();
        QElapsedTimer timer;
        timer.start();
        keyboard.type({true, 9, {}, 0x120000});
        // repaint() paints inside the call; update() would only queue a paint and leave it out of
        // the sample.
        view.repaint();
        samples.add(timer.nsecsElapsed(), state);
        int turns = 0;
        // Counted after the sample is taken, so it adds nothing to the time. A keyboard already
        // stopped gives 0 turns; one that never stops gives 10 instead of hanging the benchmark.
        while (keyboard.isRunning() && turns < 10) {
            QCoreApplication::processEvents();
            ++turns;
        }
        turnsToRelease = std::max(turnsToRelease, turns);
    }
    samples.report(state);
    state.counters["turns_to_release"] = turnsToRelease;
}
BENCHMARK(BM_KeyPressToCombinationShown)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// Even positions become keystrokes and odd ones texts: 0 is a keystroke, 1 is the text "step 1",
// and 52 is a keystroke whose first value wraps round to 2.
std::vector<MacroStep> steps(int count) {
    std::vector<MacroStep> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(i % 2 == 0 ? MacroStep{Action::keystroke(KeyCombo(std::uint16_t(i % 50), 0x100000)), i}
                                    : MacroStep{Action::text(QStringLiteral("step %1").arg(i)), i});
    }
    return result;
}

// The scroll area owns the editor once open() has run, and as the later member it is destroyed
// before `stored` and `hub`, which the editor was given. The callbacks capture `this`, so a host
// must stay where it was built.
struct MacroHost {
    KeyRecordingHub hub{nullptr, nullptr};
    std::vector<MacroStep> stored;
    QScrollArea area;
    MacroStepEditor* editor = nullptr;

    void open() {
        ActionEditorServices services;
        services.recording = &hub;
        editor = new MacroStepEditor(services, {[this] { return stored; },
                                                [this](std::vector<MacroStep> s) { stored = std::move(s); }});
        area.setWidgetResizable(true);
        area.setWidget(editor);
        area.resize(380, 700);
        area.show();
        settle();
        area.repaint();
    }
};

void BM_MacroEditorOpens200Steps(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        MacroHost host;
        host.stored = steps(200);
        QElapsedTimer timer;
        timer.start();
        host.open();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_MacroEditorOpens200Steps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_MacroEditorEdits200Steps(benchmark::State& state) {
    MacroHost host;
    host.stored = steps(200);
    host.open();
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        switch (state.range(0)) {
        case 0:
            host.editor->addStep();
            break;
        case 1:
            host.editor->moveStep(100, +1);
            break;
        default:
            // All passes edit the same host, so the list shrinks. With one step gone per pass, 30
            // passes take 200 steps to 170 and index 50 stays in range; more than 150 passes would
            // run past the end.
            host.editor->deleteStep(50);
            break;
        }
        settle();
        host.area.repaint();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
// 0 adds a step, 1 moves one, 2 deletes one.
BENCHMARK(BM_MacroEditorEdits200Steps)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30)->DenseRange(0, 2);

void BM_ActionLibraryPickerOpens1000(benchmark::State& state) {
    std::vector<SavedAction> actions;
    for (int i = 0; i < 1000; ++i) {
        actions.emplace_back(QUuid::createUuid(), QStringLiteral("Saved %1").arg(i),
                             Action::urlOpen(QStringLiteral("https://example.com/%1").arg(i)));
    }
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Built inside the timed span so that construction counts; its destruction at the end of
        // the pass falls after the sample.
        ActionLibraryPicker picker(actions, [](const SavedAction&) {});
        picker.show();
        settle();
        picker.repaint();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_ActionLibraryPickerOpens1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
