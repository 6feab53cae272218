/*
 * Times writing and reading 1,000 boards of 12 items through BoardStore, in memory and in a file.
 * Both benchmarks generate their boards and open a store before the timed loop. Each store call is
 * a coroutine that waitFor drives to its end, so operations run one after another.
 */
#include "Data/Database/BoardModel.hpp"
#include "Data/Stores/BoardStore.hpp"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

using namespace tessarune;

namespace {

constexpr int boardCount = 1000;
constexpr int itemsPerBoard = 12;

std::vector<Board> sampleBoards() {
    std::vector<Board> boards;
    boards.reserve(boardCount);
    for (int b = 0; b < boardCount; ++b) {
        std::vector<MenuItem> items;
        for (int i = 0; i < itemsPerBoard; ++i) {
            // Even items open a URL and odd ones hold text, six of each per board. Items 0, 3, 6
            // and 9 get the key "k"; the other eight have none.
            items.emplace_back(QUuid::createUuid(), QStringLiteral("Item %1 #n").arg(i), QStringLiteral("star.fill"),
                               i % 2 ? Action::text(QStringLiteral("text %1").arg(i))
                                     : Action::urlOpen(QStringLiteral("https://example.org/%1").arg(i)),
                               i, i % 3 ? std::optional<QString>() : QStringLiteral("k"));
        }
        // Only board 0 has no application id; board 5, for instance, gets org.example.app5.
        boards.emplace_back(QUuid::createUuid(), QStringLiteral("Board %1").arg(b),
                            b == 0 ? std::nullopt : std::optional<QString>(QStringLiteral("org.example.app%1").arg(b)),
                            LurelIcon::sfSymbol(QStringLiteral("square.grid.2x2")), std::move(items), std::nullopt);
    }
    return boards;
}

// state.range(0): 0 in memory, 1 a store file.
std::shared_ptr<BoardStore> makeStore(const benchmark::State& state, QTemporaryDir& dir) {
    if (state.range(0) == 0) {
        return BoardStore::inMemory();
    }
    return std::make_shared<BoardStore>(DatabaseContainer::open(
        BoardModel::schema(), DatabaseConfiguration::file(dir.filePath(QStringLiteral("boards.store")))));
}

// Each board written by its own awaited addBoard (one transaction each), as the controller does.
void BM_BoardStoreUpsert1000(benchmark::State& state) {
    const auto boards = sampleBoards();
    // Declared before the store, so it is destroyed after it and the folder outlives the open
    // database.
    QTemporaryDir dir;
    auto store = makeStore(state, dir);
    // Ids are fixed before the loop, so from the second iteration on the same boards are written
    // again to a store that has already received them.
    for (auto _ : state) {
        for (const Board& board : boards) {
            QCoro::waitFor(store->addBoard(board));
        }
    }
    state.SetItemsProcessed(state.iterations() * boardCount);
}

void BM_BoardStoreReadAll1000(benchmark::State& state) {
    const auto boards = sampleBoards();
    QTemporaryDir dir;
    auto store = makeStore(state, dir);
    for (const Board& board : boards) {
        QCoro::waitFor(store->addBoard(board));
    }
    for (auto _ : state) {
        auto all = QCoro::waitFor(store->allBoards());
        // A short or doubled read would give a meaningless time, so it is reported as an error.
        if (all.size() != size_t(boardCount)) {
            state.SkipWithError("wrong board count");
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * boardCount);
}

} // namespace

BENCHMARK(BM_BoardStoreUpsert1000)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardStoreReadAll1000)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
