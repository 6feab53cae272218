// The action pickers' and choosers' speed: from the click on a face to the popover's first frame
// (the kind picker; a chooser's first opening, which shows the loading text; a later opening, which
// shows the last list at once, with 10 and 10,000 names), and the window grid's first frame.
#include "Features/Settings/ActionEditors/ActionKindPicker.hpp"
#include "Features/Settings/ActionEditors/Pickers/NameChooserDropdown.hpp"
#include "Features/Settings/ActionEditors/Pickers/WindowOpPicker.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

using namespace tessarune;
using bench::Samples;

namespace {

// Answers after a real suspension, as a tool or a bus call does: an opening frame shows the last list
// (or, the first time, the loading text), and the new list comes in a later turn.
QCoro::Task<QStringList> fixedNames(QStringList names) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
    co_await pause;
    co_return names;
}

void paintOnce(QWidget& widget) {
    static QPixmap target(640, 800);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

// Lets the loads finish and closes what an iteration opened, outside the measured time.
void settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class Open>
void measureOpening(benchmark::State& state, Open open) {
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QWidget* popover = open();
        paintOnce(*popover);
        samples.add(timer.nsecsElapsed(), state);
        popover->close();
        settle();
    }
    samples.report(state);
}

void BM_ActionKindPickerOpen(benchmark::State& state) {
    ActionKindPicker picker(Action::Kind::text);
    picker.resize(260, picker.sizeHint().height());
    picker.show();
    settle();
    measureOpening(state, [&] {
        picker.face()->click();
        return picker.popover();
    });
}
BENCHMARK(BM_ActionKindPickerOpen)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

QStringList names(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list.append(QStringLiteral("ネットワーク %1").arg(i));
    }
    return list;
}

void BM_ChooserLaterOpening(benchmark::State& state) {
    const QStringList list = names(int(state.range(0)));
    auto chooser = std::unique_ptr<NameChooserDropdown>(NameChooserDropdown::wifi(
        [list] { return fixedNames(list); }, QStringLiteral("settings.inspector.wifiChooser")));
    chooser->resize(260, chooser->sizeHint().height());
    chooser->setSelected(QStringLiteral("ネットワーク 3"));
    chooser->show();
    chooser->face()->click(); // the first opening loads the list
    settle();
    chooser->popover()->close();
    settle();
    measureOpening(state, [&] {
        chooser->face()->click();
        return chooser->popover();
    });
    state.counters["rows"] = double(chooser->state().choices().size());
}
BENCHMARK(BM_ChooserLaterOpening)->Arg(10)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_ChooserFirstOpening(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        auto chooser = std::unique_ptr<NameChooserDropdown>(
            NameChooserDropdown::wifi([] { return fixedNames({}); }, QStringLiteral("settings.inspector.wifiChooser")));
        chooser->resize(260, chooser->sizeHint().height());
        chooser->show();
        QElapsedTimer timer;
        timer.start();
        chooser->face()->click();
        paintOnce(*chooser->popover());
        samples.add(timer.nsecsElapsed(), state);
        chooser.reset();
        settle();
    }
    samples.report(state);
}
BENCHMARK(BM_ChooserFirstOpening)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_WindowOpPickerFirstFrame(benchmark::State& state) {
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        WindowOpPicker picker(WindowOp::center);
        picker.resize(260, picker.sizeHint().height());
        paintOnce(picker);
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_WindowOpPickerFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

} // namespace
