// One open of a 12-item ring on the panel's reused ring view: the content is set in place and the
// ring is painted once into a pixmap, with fonts, glyphs and icon pixmaps already warm.
#include "Features/LurelRing/Views/LurelRingView.hpp"

#include <QPixmap>
#include <QUuid>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

std::vector<MenuItem> benchRingItems() {
    const std::pair<const char*, const char*> rows[] = {
        {"コピー", "doc.on.doc"},   {"ペースト", "doc.on.clipboard"}, {"検索", "magnifyingglass"},
        {"設定", "gearshape"},      {"メモ", "square.and.pencil"},   {"ターミナル", "terminal"},
        {"スリープ", "moon.fill"},  {"撮影", "camera.viewfinder"},   {"Wi-Fi", "wifi"},
        {"音量", "speaker.wave.2.fill"}, {"星", "star"},             {"フォルダ", "folder"}};
    std::vector<MenuItem> items;
    int64_t order = 0;
    for (const auto& [title, symbol] : rows) {
        const LurelIcon icon = order == 4 ? LurelIcon::emoji(QStringLiteral("🚀")) : LurelIcon::sfSymbol(QString::fromUtf8(symbol));
        items.emplace_back(QUuid::createUuid(), QString::fromUtf8(title), icon, Action::text(QStringLiteral("x")), order);
        ++order;
    }
    return items;
}

void BM_RingSetContentAndPaint(benchmark::State& state) {
    LurelRingView view;
    view.resize(624, 624);
    LurelRingContent content;
    content.items = benchRingItems();
    content.currentMode = QStringLiteral("Global");
    view.setContent(content);
    view.prewarm();
    QPixmap target(624, 624);
    for (auto _ : state) {
        view.setContent(content);
        target.fill(Qt::transparent);
        view.render(&target, {}, {}, QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_RingSetContentAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The panel's shape for one open: what the content paints, as a region.
void BM_RingDrawnRegion(benchmark::State& state) {
    LurelRingView view;
    view.resize(624, 624);
    LurelRingContent content;
    content.items = benchRingItems();
    content.currentMode = QStringLiteral("Global");
    view.setContent(content);
    for (auto _ : state) {
        const QRegion region = view.drawnRegion();
        benchmark::DoNotOptimize(region.rectCount());
    }
}
BENCHMARK(BM_RingDrawnRegion)->Unit(benchmark::kMicrosecond);

} // namespace
