// The menus store at a large size: opening it with a full snapshot load, and one edit's round trip.
#include "LargeMenuStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

using namespace tessarune;

namespace {

using namespace tessarune::bench;

// The file name is fixed, so a second call with the same folder opens the data an earlier store
// wrote there.
std::shared_ptr<const DatabaseContainer> openFile(const QTemporaryDir& dir) {
    return DatabaseContainer::open(MenuStore::schema(),
                                   DatabaseConfiguration::file(dir.filePath(QStringLiteral("menus.store"))));
}

void BM_MenusOpenAndLoad(benchmark::State& state) {
    QTemporaryDir dir;
    {
        // The inner scope destroys the filling store before the timed loop opens the same file.
        MenuStore store(openFile(dir));
        fillLargeMenuStore(store);
    }
    // The store and the controller are local to the body, so their destruction is timed along with
    // opening and loading.
    for (auto _ : state) {
        auto store = std::make_shared<MenuStore>(openFile(dir));
        MenusController controller;
        controller.setup(store);
        QCoro::waitFor(controller.load());
        // A load that came back short would look fast, so a wrong count turns the run into an
        // error.
        if (controller.profiles().size() != size_t(profileCount) || controller.menus().size() != size_t(menuCount)) {
            state.SkipWithError("wrong snapshot");
        }
    }
}

void BM_MenusUpdateMenuRoundTrip(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = std::make_shared<MenuStore>(openFile(dir));
    fillLargeMenuStore(*store);
    MenusController controller;
    controller.setup(store);
    QCoro::waitFor(controller.load());
    int notified = 0;
    // Connected after the initial load, so that the load's own publish is not counted.
    QObject::connect(&controller, &MenusController::menusPublished, &controller,
                     [&](const std::vector<Menu>&) { ++notified; });
    Menu menu = controller.menus()[menuCount / 2];
    int round = 0;
    for (auto _ : state) {
        // The growing number gives each update a new name: "Edited 1", "Edited 2" and so on.
        menu.name = QStringLiteral("Edited %1").arg(++round);
        QCoro::waitFor(controller.updateMenu(menu));
    }
    // Each awaited update must have been announced exactly once, so the two counters have to
    // match.
    if (notified != round || controller.lastWriteError()) {
        state.SkipWithError("an update was not stored or not announced");
    }
}

} // namespace

BENCHMARK(BM_MenusOpenAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenusUpdateMenuRoundTrip)->Unit(benchmark::kMillisecond);
