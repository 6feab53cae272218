// Drawing a ring's item icons: twelve icons of mixed kinds, with and without rendered pixmaps
// cached, the first paint once their files are in, and one icon warm. The ring draws these on every
// frame of its reveal.
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "PumpUntil.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessarune;

namespace {

// Imported icon files resolved the way the program's icon store resolves them.
LurelIconRenderer::FileResolver filesIn(const QString& base) {
    // The lambda holds the store as its own member, so the resolver stays usable after this
    // function has returned and shares nothing with other resolvers.
    return [store = SVGIconStore(base)](const LurelIcon& icon) { return store.url(icon); };
}

// Writes the icon files into a temporary directory and lists twelve icons over them: seven
// symbols, then one each of SVG, image, emoji and app icon, and an SVG whose file is never
// written. The directory is deleted with the struct, so the struct has to outlive every renderer
// that reads from it.
struct RingIcons {
    QTemporaryDir dir;
    FakeDesktopAppIndex apps;
    std::vector<LurelIcon> icons;

    RingIcons() {
        // QFile and QImage::save do not create missing folders, so this has to come before the
        // writes below.
        QDir().mkpath(dir.path() + QStringLiteral("/Icons"));
        QFile svg(dir.path() + QStringLiteral("/Icons/logo.svg"));
        svg.open(QIODevice::WriteOnly);
        svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><circle cx="32" cy="32" r="28"/>)"
                  R"(<path d="M16 32h32M32 16v32" stroke="#fff" stroke-width="6"/></svg>)");
        // Closing flushes the buffered text, so a later reader finds the whole SVG on disk.
        svg.close();
        QImage photo(256, 256, QImage::Format_ARGB32);
        photo.fill(QColor(40, 120, 200));
        photo.save(dir.path() + QStringLiteral("/Icons/photo.png"));
        QImage app(128, 128, QImage::Format_ARGB32);
        app.fill(QColor(200, 60, 40));
        app.save(dir.path() + QStringLiteral("/app.png"));
        DesktopEntry entry;
        entry.id = QStringLiteral("org.example.App");
        entry.name = QStringLiteral("App");
        // An absolute path beside the Icons folder, not in it: the app's icon is found through its
        // desktop entry and not by an imported file's name.
        entry.icon = dir.path() + QStringLiteral("/app.png");
        apps.scriptedEntries.push_back(entry);
        for (const char* name : {"camera.viewfinder", "doc.on.clipboard", "square.and.pencil", "command", "moon.fill",
                                 "terminal", "rectangle.lefthalf.inset.filled"}) {
            icons.push_back(LurelIcon::sfSymbol(QString::fromLatin1(name)));
        }
        icons.push_back(LurelIcon::svg(QStringLiteral("logo.svg")));
        icons.push_back(LurelIcon::image(QStringLiteral("photo.png")));
        icons.push_back(LurelIcon::emoji(QStringLiteral("🔥")));
        icons.push_back(LurelIcon::appIcon(QStringLiteral("org.example.App")));
        icons.push_back(LurelIcon::svg(QStringLiteral("deleted.svg"))); // its fallback symbol
    }
};

// Built on the first call and kept until the program ends, so the benchmarks share one set of
// files.
RingIcons& ring() {
    static RingIcons shared;
    return shared;
}

const IconStyle style{28.0, Typography::font(22), QColor(29, 29, 31)};

void drawAll(QPainter& painter, const LurelIconRenderer& renderer, const std::vector<LurelIcon>& icons) {
    for (size_t i = 0; i < icons.size(); ++i) {
        // Four cells of 52 to a row: icon 5 goes to column 1, row 1, at (52, 52). Twelve icons
        // fill three rows, which is the 208 by 156 of the target images.
        renderer.paint(painter, QRectF(double(i % 4) * 52, double(i / 4) * 52, 52, 52), icons[i], style);
    }
}

} // namespace

// A fresh renderer and cache each time: files decoded, every pixmap rendered.
static void BM_TwelveIconsCold(benchmark::State& state) {
    QImage target(208, 156, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state) {
        // Declared before the renderer that is given its address, so it is destroyed after it.
        IconPixmapCache cache;
        LurelIconRenderer renderer(filesIn(ring().dir.path()), &ring().apps, &cache);
        drawAll(painter, renderer, ring().icons);
    }
}
BENCHMARK(BM_TwelveIconsCold)->Unit(benchmark::kMicrosecond);

static void BM_TwelveIconsWarm(benchmark::State& state) {
    QImage target(208, 156, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    IconPixmapCache cache;
    LurelIconRenderer renderer(filesIn(ring().dir.path()), &ring().apps, &cache);
    // This pass runs before the timed loop, so the pixmaps it puts into the cache are not charged
    // to the first iteration.
    drawAll(painter, renderer, ring().icons);
    for (auto _ : state) {
        drawAll(painter, renderer, ring().icons);
    }
}
BENCHMARK(BM_TwelveIconsWarm)->Unit(benchmark::kMicrosecond);

// The first paint once the files are in, as a hidden ring's first showing after its warm-up drew
// the fallbacks while the files were read.
static void BM_TwelveIconsFirstPaintAfterTheFilesAreIn(benchmark::State& state) {
    QImage target(208, 156, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state) {
        // The clock stands still while a new renderer and an empty cache are made, the first pass
        // asks for the files, and they are read.
        state.PauseTiming();
        IconPixmapCache cache;
        LurelIconRenderer renderer(filesIn(ring().dir.path()), &ring().apps, &cache);
        drawAll(painter, renderer, ring().icons);
        // Events have to run while waiting for the files. If they are still loading when the wait
        // gives up, the run ends as an error, since the time would be that of painting fallbacks.
        if (!bench::pumpUntil([&] { return !renderer.loadingFiles(); })) {
            state.SkipWithError("the icon files were not read");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        state.ResumeTiming();
        // The same renderer and cache as in the untimed pass, so what that pass already cached is
        // reused and only the rest is rendered here.
        drawAll(painter, renderer, ring().icons);
    }
}
BENCHMARK(BM_TwelveIconsFirstPaintAfterTheFilesAreIn)->Unit(benchmark::kMicrosecond);

static void BM_OneSymbolWarm(benchmark::State& state) {
    QImage target(52, 52, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    IconPixmapCache cache;
    LurelIconRenderer renderer(filesIn(ring().dir.path()), &ring().apps, &cache);
    const LurelIcon icon = LurelIcon::sfSymbol(QStringLiteral("command"));
    // Untimed, so that the loop measures repeated paints of a pixmap already rendered.
    renderer.paint(painter, QRectF(0, 0, 52, 52), icon, style);
    for (auto _ : state) {
        renderer.paint(painter, QRectF(0, 0, 52, 52), icon, style);
    }
}
BENCHMARK(BM_OneSymbolWarm)->Unit(benchmark::kMicrosecond);
