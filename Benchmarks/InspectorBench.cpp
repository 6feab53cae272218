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

void measureSelection(benchmark::State& state, int itemIndex) {
    const std::vector<Menu> menus = profileMenus(200);
    const Menu& menu = menus[100];
    InspectorServices services;
    services.clock = std::make_shared<LiveAppClock>();
    ItemInspector inspector(services);
    inspector.resize(ItemInspector::columnWidth, 900);
    inspector.show();
    settle();
    QPixmap target(ItemInspector::columnWidth, 900);
    Samples samples;
    int flip = 0;
    for (auto _ : state) {
        // Alternate between two items so that every iteration builds a new editor.
        const MenuItem& item = menu.items[size_t(itemIndex + (flip++ % 2) * 2)];
        QElapsedTimer timer;
        timer.start();
        inspector.setItem(menu, InspectorEditor::fixedMenus(menus), item, {});
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        inspector.render(&target, {}, {}, QWidget::DrawChildren);
        samples.add(timer.nsecsElapsed(), state);
        settle();
    }
    samples.report(state);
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
    InspectorServices services;
    services.clock = std::make_shared<LiveAppClock>();
    ItemInspector inspector(services);
    inspector.resize(ItemInspector::columnWidth, 900);
    inspector.show();
    inspector.setItem(menu, InspectorEditor::fixedMenus(menus), menu.items[1], {});
    settle();
    QPixmap target(ItemInspector::columnWidth, 900);
    Samples samples;
    int flip = 0;
    for (auto _ : state) {
        InspectorPanel* panel = inspector.panel();
        QElapsedTimer timer;
        timer.start();
        if (switchKind) {
            panel->editor().setActionKind(flip++ % 2 == 0 ? Action::Kind::openMenu : Action::Kind::text);
        } else {
            panel->valueEditor()->lineEdit()->insert(QStringLiteral("a"));
        }
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        inspector.render(&target, {}, {}, QWidget::DrawChildren);
        samples.add(timer.nsecsElapsed(), state);
        settle();
    }
    samples.report(state);
}

void BM_InspectorKindSwitch1000(benchmark::State& state) { measureEdit(state, true); }
BENCHMARK(BM_InspectorKindSwitch1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_InspectorFieldEdit1000(benchmark::State& state) { measureEdit(state, false); }
BENCHMARK(BM_InspectorFieldEdit1000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
