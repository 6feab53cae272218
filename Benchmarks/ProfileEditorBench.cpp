// The profile editor pane with 1,000 menus stored: showing a profile of 20, 200 and 1,000 menus, and a
// click that adds or deletes a menu to the repainted list (the controller publishes before it writes).
// The widgets counter is how many widgets the shown pane holds.
#include "LargeMenuStore.hpp"
#include "BenchSamples.hpp"
#include "PumpUntil.hpp"

#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/ActionEditors/Recording/KeyRecordingHub.hpp"
#include "Features/Settings/ProfileEditor/MenuListColumn.hpp"
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuListView.hpp"
#include "Features/Settings/ProfileEditor/ProfileEditorPane.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/LiveAppClock.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

// Times the profile editor pane off screen against one in-memory store that all the benchmarks
// here share. The fixture fills the store, loads the controller from it and builds panes for the
// profile whose identifier ends in the requested count, so a benchmark's argument has to be 20,
// 200 or 1,000. Edits enter through the pane's model, its list view or the controller; the
// benchmark then pumps events until the list column shows the result, and paints. As the fixture
// outlives each benchmark, edits stay in it for the next one.
struct ProfileEditorWorld {
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    LiveAppClock clock;
    KeyRecordingHub hub{nullptr, nullptr};
    MenuSelection selection;

    ProfileEditorWorld() {
        bench::fillLargeMenuStore(*store);
        // More application profiles: 20 menus and 200 menus, half of them unlisted (sorted by name), and
        // 1,000 menus all listed.
        for (const int count : {20, 200, 1000}) {
            const QUuid profileID = QUuid::createUuid();
            std::vector<Menu> made;
            std::vector<QUuid> listed;
            for (int m = 0; m < count; ++m) {
                // Names run downwards, from "Menu 20" to "Menu 1" for a count of 20, so the order
                // of creation is not the order by name.
                made.emplace_back(QUuid::createUuid(), profileID, QStringLiteral("Menu %1").arg(count - m));
                // For a count of 20, the even values list ten menus ("Menu 20", "Menu 18" and so
                // on to "Menu 2") and the other ten stay unlisted. As m = 0 is always listed,
                // listed.front() below has an element to return.
                if (m % 2 == 0 || count == 1000) {
                    listed.push_back(made.back().id());
                }
            }
            QCoro::waitFor(store->addProfiles({Profile(profileID, QStringLiteral("Bench %1").arg(count),
                                                       QStringLiteral("org.example.bench%1").arg(count), std::nullopt,
                                                       listed, listed.front())}));
            QCoro::waitFor(store->addMenus(std::move(made)));
        }
        // The controller loads only after the store is filled, so the panes start from complete
        // data.
        menus.setup(store);
        QCoro::waitFor(menus.load());
    }
    std::unique_ptr<ProfileEditorPane> pane(int count) {
        auto made = std::make_unique<ProfileEditorPane>(
            ProfileEditorPane::Services{menus, clock, &hub, nullptr, {}}, QStringLiteral("org.example.bench%1").arg(count),
            selection);
        // show() then lays out and polishes the pane as usual, but no window appears on the
        // display.
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->resize(900, 640);
        return made;
    }
};

ProfileEditorWorld& world() {
    // Built on the first call, which the benchmarks make before their timed loops, and never
    // deleted, so its members aren't destroyed during program exit.
    static auto* w = new ProfileEditorWorld;
    return *w;
}

void render(QWidget& widget) {
    static QPixmap target(900, 640);
    // Pending layout requests are delivered first; otherwise the picture could be painted with the
    // geometry from before the edit.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget.render(&target, {}, {}, QWidget::DrawChildren);
}

// Lets the writes of the previous edit finish, so a timed click never waits for the store's turn.
void settleWrites() {
    // The condition never holds, so the pump runs for its full limit.
    bench::pumpUntil([] { return false; }, 250);
}

void BM_ProfilePaneShows(benchmark::State& state) {
    ProfileEditorWorld& w = world();
    bench::Samples samples;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto pane = w.pane(int(state.range(0)));
        pane->show();
        render(*pane);
        samples.add(timer.nsecsElapsed(), state);
        // Counted after the sample is taken, so walking the widget tree is not timed. The search
        // is recursive and leaves out the pane itself.
        state.counters["widgets"] = double(pane->findChildren<QWidget*>().size());
        pane.reset();
        // Objects handed to deleteLater() go now, outside the timed span, instead of piling up
        // into the next iteration.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    samples.report(state);
}
BENCHMARK(BM_ProfilePaneShows)->Arg(20)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Adds a menu, then deletes it with its row's delete button, timing each to the repainted list.
void BM_ProfilePaneAddDelete(benchmark::State& state) {
    ProfileEditorWorld& w = world();
    auto pane = w.pane(int(state.range(0)));
    pane->show();
    render(*pane);
    MenuListColumn& column = pane->column();
    bench::Samples adds;
    std::vector<double> addMs;
    std::vector<double> deleteMs;
    std::vector<double> publishMs;
    QElapsedTimer sincePublish;
    bool waitingPublish = false;
    // With the pane as context, the connection ends when the pane is destroyed, although the
    // controller lives on.
    QObject::connect(&w.menus, &MenusController::menusChanged, pane.get(), [&] {
        // Only the first publish after an add is recorded; later ones, including those of the
        // delete, find the flag cleared.
        if (waitingPublish) {
            waitingPublish = false;
            publishMs.push_back(double(sincePublish.nsecsElapsed()) / 1e6);
        }
    });
    for (auto _ : state) {
        const int before = column.rowCount();
        settleWrites();
        QElapsedTimer timer;
        timer.start();
        sincePublish.start();
        waitingPublish = true;
        pane->model().addMenu(QStringLiteral("Added"), MenuType::pie, std::nullopt);
        bench::pumpUntil([&] { return column.rowCount() == before + 1; });
        render(*pane);
        addMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        adds.add(timer.nsecsElapsed(), state);
        // Let the add's writes land before the delete.
        bench::pumpUntil([&] { return !w.menus.profile(QStringLiteral("org.example.bench%1").arg(state.range(0)))
                                            ->menuIDs.empty() &&
                                        w.menus.profile(QStringLiteral("org.example.bench%1").arg(state.range(0)))
                                                ->menuIDs.back() == *w.selection.selectedMenuID(); });
        // The wait above compared the selection with the last of the profile's menus, so this is
        // the menu just added. The ID is copied because the delete may change the selection.
        const QUuid added = *w.selection.selectedMenuID();
        settleWrites();
        timer.restart();
        emit column.listView().deleteRequested(added); // as its delete control does
        // Back to the starting count, for example 20 to 21 to 20, so each iteration measures a
        // list of the same length.
        bench::pumpUntil([&] { return column.rowCount() == before; });
        render(*pane);
        deleteMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(addMs.begin(), addMs.end());
    std::sort(deleteMs.begin(), deleteMs.end());
    // Expects sorted input. With 30 samples, 0.99 * 30 = 29.7 gives index 29, so p99 is the
    // slowest sample here.
    auto p99 = [](const std::vector<double>& v) { return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(0.99 * double(v.size())))]; };
    state.counters["add_p50_ms"] = addMs.empty() ? 0 : addMs[addMs.size() / 2];
    state.counters["add_p99_ms"] = p99(addMs);
    state.counters["delete_p50_ms"] = deleteMs.empty() ? 0 : deleteMs[deleteMs.size() / 2];
    state.counters["delete_p99_ms"] = p99(deleteMs);
    std::sort(publishMs.begin(), publishMs.end());
    // The part of an add that passes before the controller's signal; the rest of add_p50_ms is the
    // list's update and painting.
    state.counters["add_publish_p50_ms"] = publishMs.empty() ? 0 : publishMs[publishMs.size() / 2];
}
BENCHMARK(BM_ProfilePaneAddDelete)->Arg(20)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Renames a menu that is not shown in the detail column: one row of the list changes, timed from
// the edit to the list's repainted frame.
void BM_ProfilePaneRenameRow(benchmark::State& state) {
    ProfileEditorWorld& w = world();
    auto pane = w.pane(int(state.range(0)));
    pane->show();
    render(*pane);
    MenuListColumn& column = pane->column();
    const MenuListModel::Row* last = column.listView().menus().row(column.rowCount() - 1);
    // Copied out at once, as the row pointer may not survive changes to the list.
    const QUuid id = last->menu.id();
    bench::Samples samples;
    int round = 0;
    for (auto _ : state) {
        Menu renamed = *w.menus.menu(id);
        // The rising number gives each round a new name, so the wait below can't be met by the
        // previous round's row.
        renamed.name = QStringLiteral("Renamed %1").arg(++round);
        // Kept separately because renamed is moved into the update.
        const QString expected = renamed.name;
        settleWrites();
        QElapsedTimer timer;
        timer.start();
        startDetached(pane.get(), w.menus.updateMenu(std::move(renamed)), QStringLiteral("Renaming a menu"));
        bench::pumpUntil([&] { return column.row(id) && column.row(id)->menu.name == expected; });
        // repaint() paints before it returns, so the sample includes the list's frame but not the
        // rest of the pane.
        column.listView().viewport()->repaint();
        samples.add(timer.nsecsElapsed(), state);
    }
    samples.report(state);
}
BENCHMARK(BM_ProfilePaneRenameRow)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
