// The item inspector's speed: selecting an item to the painted inspector (a text item and an
// open-menu item, whose editor computes its candidates), and the open-menu candidates of a profile
// of 200 menus, each with a full ring of which some items open other menus; in a profile of 1,000
// menus, a kind switch and one field edit to the repainted inspector.
#include "Features/Settings/ActionEditors/ActionValueEditor.hpp"
#include "Features/Settings/Inspector/InspectorEditor.hpp"
#include "Features/Settings/Inspector/InspectorPanel.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Utilities/LiveAppClock.hpp"

#include "BenchSamples.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <functional>

using namespace tessarune;
using bench::Samples;

namespace {

QUuid benchID(int kind, int n) {
    return QUuid(QStringLiteral("00000000-0000-0000-%1-%2").arg(kind, 4, 10, QLatin1Char('0')).arg(n, 12, 10, QLatin1Char('0')));
}

// 200 menus of one profile; in each, twelve items, the first opening the next menu (a chain with no
// cycle), the rest text items.
std::vector<Menu> profileMenus(int count) {
    const QUuid profile = benchID(1, 1);
    std::vector<Menu> menus;
    for (int m = 0; m < count; ++m) {
        Menu menu(benchID(2, m), profile, QStringLiteral("メニュー %1").arg(m));
        for (int i = 0; i < 12; ++i) {
            const Action action = i == 0 && m + 1 < count ? Action::openMenu(benchID(2, m + 1))
                                                          : Action::text(QStringLiteral("t%1").arg(i));
            menu.items.emplace_back(benchID(3, m * 12 + i), QStringLiteral("項目 %1").arg(i), QStringLiteral("command"), action, i);
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

void settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Times `change` (given the iteration's number) to the painted inspector, in a shown inspector that
// `prepare` has set up.
void measureToFrame(benchmark::State& state, const std::function<void(ItemInspector&)>& prepare,
                    const std::function<void(ItemInspector&, int)>& change) {
    InspectorServices services;
    services.clock = std::make_shared<LiveAppClock>();
    ItemInspector inspector(services);
    inspector.resize(ItemInspector::columnWidth, 900);
    inspector.show();
    prepare(inspector);
    settle();
    QPixmap target(ItemInspector::columnWidth, 900);
    Samples samples;
    int iteration = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        change(inspector, iteration++);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        inspector.render(&target, {}, {}, QWidget::DrawChildren);
        samples.add(timer.nsecsElapsed(), state);
        settle();
    }
    samples.report(state);
}

void measureSelection(benchmark::State& state, int itemIndex) {
    const std::vector<Menu> menus = profileMenus(200);
    const Menu& menu = menus[100];
    measureToFrame(state, [](ItemInspector&) {}, [&](ItemInspector& inspector, int iteration) {
        // Alternate between two items so that every iteration builds a new editor.
        inspector.setItem(menu, InspectorEditor::fixedMenus(menus), menu.items[size_t(itemIndex + (iteration % 2) * 2)], {});
    });
}

void BM_InspectorSelectTextItem(benchmark::State& state) { measureSelection(state, 1); }
BENCHMARK(BM_InspectorSelectTextItem)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_InspectorSelectOpenMenuItem(benchmark::State& state) { measureSelection(state, 0); }
BENCHMARK(BM_InspectorSelectOpenMenuItem)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

void BM_InspectorOpenMenuCandidates200(benchmark::State& state) {
    const std::vector<Menu> menus = profileMenus(200);
    InspectorEditor editor(menus[100], InspectorEditor::fixedMenus(menus), menus[100].items[0], {}, nullptr, {});
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<Menu> candidates = editor.openMenuCandidates();
        benchmark::DoNotOptimize(candidates.size());
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_InspectorOpenMenuCandidates200)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

// In a profile of 1,000 menus, the editor's kind alternating between text and open-menu (whose editor
// computes the candidates), or one character typed into the text field, each to the painted frame.
void measureEdit(benchmark::State& state, bool switchKind) {
    const std::vector<Menu> menus = profileMenus(1000);
    const Menu& menu = menus[500];
    measureToFrame(
        state, [&](ItemInspector& inspector) { inspector.setItem(menu, InspectorEditor::fixedMenus(menus), menu.items[1], {}); },
        [&](ItemInspector& inspector, int iteration) {
            InspectorPanel* panel = inspector.panel();
            if (switchKind) {
                panel->editor().setActionKind(iteration % 2 == 0 ? Action::Kind::openMenu : Action::Kind::text);
            } else {
                panel->valueEditor()->lineEdit()->insert(QStringLiteral("a"));
            }
        });
}

void BM_InspectorKindSwitch1000(benchmark::State& state) { measureEdit(state, true); }
BENCHMARK(BM_InspectorKindSwitch1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_InspectorFieldEdit1000(benchmark::State& state) { measureEdit(state, false); }
BENCHMARK(BM_InspectorFieldEdit1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
