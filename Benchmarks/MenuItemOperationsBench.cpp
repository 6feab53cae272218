// The item operations of one menu with 1,000 menus stored: from the call of a paste, a delete or a
// slot move to the controller publishing the changed menu (what the item list then repaints). The
// store's write follows the publish and is not timed.
#include "BenchSamples.hpp"
#include "LargeMenuStore.hpp"
#include "PumpUntil.hpp"

#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Support/PlainMenuClipboard.hpp"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

struct OperationsWorld {
    std::shared_ptr<MenuStore> store = MenuStore::inMemory();
    MenusController menus;
    MenuSelection selection;
    test::PlainMenuClipboard clipboard;
    QUuid menuID;

    OperationsWorld() {
        bench::fillLargeMenuStore(*store);
        menus.setup(store);
        QCoro::waitFor(menus.load());
        menuID = menus.menus().front().id();
    }
    MenuItemOperations operations() {
        return MenuItemOperations(menus, menuID, selection, clipboard);
    }
};

OperationsWorld& world() {
    static auto* w = new OperationsWorld;
    return *w;
}

// Lets the previous write finish, so that the timed call never waits for its turn.
void settleWrites() {
    bench::pumpUntil([] { return false; }, 60);
}

// Times `operation` to the next publish of the menus; untimed without samples.
template <class Operation>
void timeToPublish(benchmark::State& state, bench::Samples* samples, Operation operation) {
    OperationsWorld& w = world();
    bool published = false;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    const auto connection = QObject::connect(&w.menus, &MenusController::menusChanged, &w.menus, [&] {
        if (!published) {
            published = true;
            elapsed = timer.nsecsElapsed();
        }
    });
    settleWrites();
    timer.start();
    operation();
    bench::pumpUntil([&] { return published; });
    QObject::disconnect(connection);
    if (samples) {
        samples->add(elapsed, state);
    }
}

// A paste after the selection and the delete of the pasted item; range 0 times the paste, 1 the delete.
void BM_ItemPasteDelete(benchmark::State& state) {
    OperationsWorld& w = world();
    MenuItemOperations ops = w.operations();
    bench::Samples samples;
    const bool timingPaste = state.range(0) == 0;
    const MenuItem copied = w.menus.menu(w.menuID)->items.front();
    for (auto _ : state) {
        w.clipboard.content = MenuClipboard::action(copied);
        w.selection.setSelectedItemID(copied.id());
        timeToPublish(state, timingPaste ? &samples : nullptr, [&] { ops.pasteClipboard(); });
        const QUuid pasted = *w.selection.selectedItemID();
        timeToPublish(state, timingPaste ? nullptr : &samples, [&] { ops.removeItem(pasted); });
    }
    samples.report(state);
}
BENCHMARK(BM_ItemPasteDelete)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// One item moved back and forth across the ring's twelve slots.
void BM_ItemMoveAcrossSlots(benchmark::State& state) {
    OperationsWorld& w = world();
    MenuItemOperations ops = w.operations();
    bench::Samples moves;
    const QUuid moving = w.menus.menu(w.menuID)->items.front().id();
    int64_t slot = 0;
    for (auto _ : state) {
        slot = (slot + 5) % 12;
        timeToPublish(state, &moves, [&] { ops.moveItemToSlot(moving, slot); });
    }
    moves.report(state);
}
BENCHMARK(BM_ItemMoveAcrossSlots)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
