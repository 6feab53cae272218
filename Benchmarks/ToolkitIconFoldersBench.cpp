// The look through the toolkit's icon folders that keeps its own icon look-ups off files that would
// block: the first one at start-up (on a worker), and a later one before a context menu, an alert or
// the file dialog, which lists again only the folders that changed. Over this machine's folders as the
// toolkit names them, with the themes it reads.
#include "DesignSystem/ToolkitIconFolders.hpp"

#include <QIcon>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

ToolkitIconFolders::Folders systemFolders() {
    return {QIcon::themeSearchPaths(), QIcon::fallbackSearchPaths()};
}

QStringList themesRead() {
    return {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
}

} // namespace

static void BM_FirstLookThroughTheToolkitsIconFolders(benchmark::State& state) {
    const ToolkitIconFolders::Folders folders = systemFolders();
    qsizetype listed = 0;
    for (auto _ : state) {
        const ToolkitIconFolders::Look look = ToolkitIconFolders::look(folders, themesRead());
        listed = look.listings.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["folders_listed"] = double(listed);
}
BENCHMARK(BM_FirstLookThroughTheToolkitsIconFolders)->Unit(benchmark::kMillisecond);

static void BM_LaterLookThroughTheToolkitsIconFolders(benchmark::State& state) {
    const ToolkitIconFolders::Folders folders = systemFolders();
    const ToolkitIconFolders::Look first = ToolkitIconFolders::look(folders, themesRead());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToolkitIconFolders::look(folders, themesRead(), first.listings));
    }
}
BENCHMARK(BM_LaterLookThroughTheToolkitsIconFolders)->Unit(benchmark::kMillisecond);
