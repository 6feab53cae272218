#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LightPalette.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/LurelIconView.hpp"
#include "DesignSystem/SymbolGlyphs.hpp"
#include "DesignSystem/Typography.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Support/CostlyPictures.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/InlineBudget.hpp"
#include "Utilities/PictureDecodes.hpp"
#include "Utilities/SelfContainedSvg.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QIcon>
#include <QImage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Imported icon files resolved the way the program's icon store resolves them.
LurelIconRenderer::FileResolver filesIn(const QString& base) {
    return [store = SVGIconStore(base)](const LurelIcon& icon) { return store.url(icon); };
}

// What the icon comes down to once its file, if any, has been read on the worker.
ResolvedIcon settled(const LurelIconRenderer& renderer, const LurelIcon& icon) {
    renderer.resolve(icon);
    EXPECT_TRUE(test::spinUntil([&] { return !renderer.loadingFiles(); }));
    return renderer.resolve(icon);
}

// Draws the icon once its file, if any, is in.
QImage render(const LurelIconRenderer& renderer, const LurelIcon& icon, QSize frame, const IconStyle& style) {
    settled(renderer, icon);
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.paint(painter, QRectF(QPointF(0, 0), QSizeF(frame)), icon, style);
    return image;
}

IconStyle inColour(QColor colour, double fontSize = 24, std::optional<double> pointSize = std::nullopt) {
    return IconStyle{pointSize, Typography::font(fontSize), colour};
}

// The bounding box of the pixels that are more than faintly covered.
QRect opaqueBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 16) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

int coveredPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).alpha() > 16 ? 1 : 0;
        }
    }
    return count;
}

DesktopEntry application(const QString& id, const QString& icon = {}) {
    DesktopEntry entry;
    entry.id = id;
    entry.name = id;
    entry.icon = icon;
    return entry;
}

const QByteArray wideSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50" width="100" height="50">)"
                           R"(<rect width="100" height="50" fill="#3050a0"/></svg>)";

class IconRenderTest : public ::testing::Test {
protected:
    QString base = test::TemporaryXdgFolders::root() + QStringLiteral("/support");
    QString icons = base + QStringLiteral("/Icons/");
    IconPixmapCache cache{IconPixmapCache::defaultBoundKiB};
    FakeDesktopAppIndex apps;
    LurelIconRenderer renderer{filesIn(base), &apps, &cache};

    QImage symbol(const QString& name, QSize frame = {32, 32}) {
        return render(renderer, LurelIcon::sfSymbol(name), frame, inColour(Qt::black));
    }
};

} // namespace

TEST_F(IconRenderTest, EverySymbolOfTheVocabularyDrawsPixels) {
    const QStringList& names = SymbolGlyphs::shared().names();
    ASSERT_GT(names.size(), 250);
    for (const QString& name : names) {
        EXPECT_GT(coveredPixels(symbol(name)), 20) << name.toStdString();
    }
    // Names the program draws by itself are part of it.
    for (const char* name : {"questionmark", "app.dashed", "photo", "circle.grid.cross", "list.bullet",
                             "rectangle.lefthalf.inset.filled", "circle.hexagongrid.fill", "wand.and.stars"}) {
        EXPECT_TRUE(SymbolGlyphs::shared().contains(QString::fromLatin1(name))) << name;
    }
}

// A grid that must keep its frames short draws a glyph only once it is parsed: the glyphs are parsed
// on workers and published on the main thread, with the preparation's progress moving batch by batch.
// The renderer draws from a table of its own, fresh for the test, which no other test has parsed glyphs
// into: the shared table keeps every glyph any earlier test in the process drew.
class GlyphPreparationTest : public IconRenderTest {
protected:
    SymbolGlyphs glyphs; // no names of its own: the glyphs' dotted names
    LurelIconRenderer fresh{filesIn(base), &apps, &cache, &glyphs};
};

TEST_F(GlyphPreparationTest, AGlyphPreparedOnAWorkerIsDrawnOnlyOnceItIsIn) {
    QStringList files = QDir(QStringLiteral(":/tessarune/glyphs/phosphor/regular")).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(files.size(), 100);
    QStringList names;
    for (const QString& file : files.mid(files.size() - 60)) {
        names.append(file.chopped(4).replace(u'-', u'.'));
    }
    // The table must outlive the workers' parse, which publishes on the main thread.
    const auto drained = qScopeGuard([] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    });
    IconStyle withoutParsing = inColour(Qt::black);
    withoutParsing.parseGlyph = false;
    for (const QString& name : names) {
        ASSERT_FALSE(glyphs.isParsed(name)) << name.toStdString();
        EXPECT_EQ(coveredPixels(render(fresh, LurelIcon::sfSymbol(name), {32, 32}, withoutParsing)), 0);
    }

    QFuture<void> preparing = glyphs.prepare(names);
    EXPECT_FALSE(glyphs.isParsed(names.front())) << "published on a later turn of the event loop";
    EXPECT_EQ(preparing.progressMaximum(), 2) << "two batches";
    const QDeadlineTimer deadline(10'000);
    while (!preparing.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(preparing.isFinished());
    EXPECT_EQ(preparing.progressValue(), 2);
    for (const QString& name : names) {
        EXPECT_TRUE(glyphs.isParsed(name)) << name.toStdString();
        EXPECT_GT(coveredPixels(render(fresh, LurelIcon::sfSymbol(name), {32, 32}, withoutParsing)), 0)
            << name.toStdString();
    }
    EXPECT_TRUE(glyphs.prepare(names).isFinished()) << "nothing left to parse";
}

TEST_F(IconRenderTest, FillNamesTakeTheFillWeightAndOthersTheRegular) {
    const SymbolGlyphs table = SymbolGlyphs::parse(QStringLiteral("# comment\nstar\tstar\nstar.fill\tstar\nzzz\t@zzz\nbad line\n"));
    EXPECT_EQ(table.names(), (QStringList{QStringLiteral("star"), QStringLiteral("star.fill"), QStringLiteral("zzz")}));
    EXPECT_EQ(table.resourcePath(QStringLiteral("star")), QStringLiteral(":/tessarune/glyphs/phosphor/regular/star.svg"));
    EXPECT_EQ(table.resourcePath(QStringLiteral("star.fill")), QStringLiteral(":/tessarune/glyphs/phosphor/fill/star.svg"));
    EXPECT_EQ(table.resourcePath(QStringLiteral("zzz")), QStringLiteral(":/tessarune/glyphs/own/zzz.svg"));
    EXPECT_EQ(table.resourcePath(QStringLiteral("bad")), std::nullopt);
    // The filled star covers clearly more than its outline.
    EXPECT_GT(coveredPixels(symbol(QStringLiteral("star.fill"))), coveredPixels(symbol(QStringLiteral("star"))) * 3 / 2);
}

TEST_F(IconRenderTest, AnUnknownSymbolDrawsNothingAndEmptyTextsDrawAQuestionMark) {
    EXPECT_EQ(coveredPixels(symbol(QStringLiteral("no.such.symbol"))), 0);
    const QImage question = symbol(QStringLiteral("questionmark"));
    EXPECT_EQ(render(renderer, LurelIcon::sfSymbol(QString()), {32, 32}, inColour(Qt::black)), question);
    EXPECT_EQ(render(renderer, LurelIcon::emoji(QString()), {32, 32}, inColour(Qt::black)), question);
}

TEST_F(IconRenderTest, MissingOrUnreadableSourcesDrawTheirFallbackSymbol) {
    test::writeFile(icons + QStringLiteral("broken.svg"), "<svg");
    test::writeFile(icons + QStringLiteral("broken.png"), "not an image");
    apps.scriptedEntries.push_back(application(QStringLiteral("no-icon")));
    apps.scriptedEntries.push_back(application(QStringLiteral("gone-icon"), QStringLiteral("/nonexistent/icon.png")));
    const std::pair<LurelIcon, const char*> rows[] = {
        {LurelIcon::svg(QStringLiteral("deleted.svg")), "questionmark"},
        {LurelIcon::svg(QStringLiteral("broken.svg")), "questionmark"},
        {LurelIcon::svg(QStringLiteral("../outside.svg")), "questionmark"},
        {LurelIcon::image(QStringLiteral("deleted.png")), "photo"},
        {LurelIcon::image(QStringLiteral("broken.png")), "photo"},
        {LurelIcon::appIcon(QStringLiteral("not-installed")), "app.dashed"},
        {LurelIcon::appIcon(QStringLiteral("no-icon")), "app.dashed"},
        {LurelIcon::appIcon(QStringLiteral("gone-icon")), "app.dashed"},
        {LurelIcon::appIcon(QString()), "app.dashed"},
    };
    for (const auto& [icon, fallback] : rows) {
        EXPECT_EQ(settled(renderer, icon), (ResolvedIcon{ResolvedIcon::Kind::symbol, QString::fromLatin1(fallback), 0}))
            << icon.text().toStdString();
    }
    EXPECT_EQ(render(renderer, LurelIcon::image(QStringLiteral("deleted.png")), {32, 32}, inColour(Qt::black)),
              symbol(QStringLiteral("photo")));
    // Without an application index every application icon is its fallback.
    const LurelIconRenderer bare(filesIn(base), nullptr, &cache);
    EXPECT_EQ(bare.resolve(LurelIcon::appIcon(QStringLiteral("no-icon"))).source, QStringLiteral("app.dashed"));
}

TEST_F(IconRenderTest, SymbolsAndSvgFilesTakeTheForegroundWhileImagesAndAppIconsKeepTheirColours) {
    test::writeFile(icons + QStringLiteral("wide.svg"), wideSvg);
    test::writeFile(icons + QStringLiteral("blue.png"), test::pngIn({8, 8}, QColor(0, 0, 255)));
    test::writeFile(base + QStringLiteral("/green.png"), test::pngIn({16, 16}, QColor(0, 200, 0)));
    apps.scriptedEntries.push_back(application(QStringLiteral("green"), base + QStringLiteral("/green.png")));
    const QColor red(255, 0, 0);
    auto onlyColour = [](const QImage& image, QColor expected) {
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) {
                    ++covered;
                    EXPECT_LE(std::abs(c.red() - expected.red()) + std::abs(c.green() - expected.green()) +
                                  std::abs(c.blue() - expected.blue()),
                              6)
                        << x << "," << y;
                }
            }
        }
        EXPECT_GT(covered, 20);
    };
    onlyColour(render(renderer, LurelIcon::sfSymbol(QStringLiteral("star.fill")), {32, 32}, inColour(red)), red);
    onlyColour(render(renderer, LurelIcon::svg(QStringLiteral("wide.svg")), {32, 32}, inColour(red, 24, 20)), red);
    onlyColour(render(renderer, LurelIcon::image(QStringLiteral("blue.png")), {32, 32}, inColour(red, 24, 20)),
               QColor(0, 0, 255));
    onlyColour(render(renderer, LurelIcon::appIcon(QStringLiteral("green")), {32, 32}, inColour(red, 24, 20)),
               QColor(0, 200, 0));
}

TEST_F(IconRenderTest, ImageKindsFitTheirPointSizeOrTheProposedFrameKeepingProportions) {
    test::writeFile(icons + QStringLiteral("wide.svg"), wideSvg);
    test::writeFile(icons + QStringLiteral("wide.png"), test::pngIn({100, 50}, QColor(0, 0, 255)));
    for (const auto& icon : {LurelIcon::svg(QStringLiteral("wide.svg")), LurelIcon::image(QStringLiteral("wide.png"))}) {
        EXPECT_EQ(opaqueBounds(render(renderer, icon, {20, 20}, inColour(Qt::black, 24, 20))), QRect(0, 5, 20, 10));
        EXPECT_EQ(opaqueBounds(render(renderer, icon, {40, 40}, inColour(Qt::black, 24, 20))), QRect(10, 15, 20, 10));
        EXPECT_EQ(opaqueBounds(render(renderer, icon, {40, 40}, inColour(Qt::black))), QRect(0, 10, 40, 20));
    }
    EXPECT_EQ(LurelIconRenderer::fitted({100, 50}, QRectF(0, 0, 20, 20)), QRectF(0, 5, 20, 10));
    EXPECT_EQ(LurelIconRenderer::fitted({10, 40}, QRectF(10, 0, 40, 20)), QRectF(27.5, 0, 5, 20));
}

TEST_F(IconRenderTest, TheViewDrawsWithItsOwnFontAndForeground) {
    test::writeFile(icons + QStringLiteral("wide.svg"), wideSvg);
    LurelIconView view(LurelIcon::svg(QStringLiteral("wide.svg")), 20.0, filesIn(base));
    QPalette palette = view.palette();
    palette.setColor(view.foregroundRole(), QColor(255, 0, 0));
    view.setPalette(palette);
    view.resize(20, 20);
    view.sizeHint();
    ASSERT_TRUE(test::spinUntil([&] { return view.sizeHint() == QSize(20, 20); })) << "the file is read on a worker";
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(opaqueBounds(image), QRect(0, 5, 20, 10));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));

    view.setIcon(LurelIcon::sfSymbol(QStringLiteral("star")));
    view.setFont(Typography::font(10));
    EXPECT_EQ(view.sizeHint(), QSize(12, 12)); // a symbol's square follows the font
}

TEST_F(IconRenderTest, EmojiAreDrawnInColourAtThePointSizeOrTheInheritedFontSize) {
    const LurelIcon fire = LurelIcon::emoji(QStringLiteral("🔥"));
    const QImage large = render(renderer, fire, {64, 64}, inColour(Qt::black, 12, 40.0));
    int coloured = 0;
    for (int y = 0; y < large.height(); ++y) {
        for (int x = 0; x < large.width(); ++x) {
            const QColor c = large.pixelColor(x, y);
            coloured += (c.alpha() > 200 && std::max({c.red(), c.green(), c.blue()}) -
                                                    std::min({c.red(), c.green(), c.blue()}) > 80)
                            ? 1
                            : 0;
        }
    }
    EXPECT_GT(coloured, 100);
    const int inherited12 = opaqueBounds(render(renderer, fire, {64, 64}, inColour(Qt::black, 12))).height();
    const int inherited36 = opaqueBounds(render(renderer, fire, {64, 64}, inColour(Qt::black, 36))).height();
    EXPECT_NEAR(inherited36, 3 * inherited12, inherited12);
    EXPECT_NEAR(opaqueBounds(large).height(), 40, 8);
}

TEST_F(IconRenderTest, ASecondDrawReadsNothingAndAChangedOrDeletedFileIsNoticed) {
    const QString path = icons + QStringLiteral("wide.svg");
    test::writeFile(path, wideSvg);
    const LurelIcon icon = LurelIcon::svg(QStringLiteral("wide.svg"));
    const QImage first = render(renderer, icon, {20, 20}, inColour(Qt::black, 24, 20));
    const int decodes = renderer.fileDecodes();
    const qsizetype cached = cache.count();
    EXPECT_EQ(render(renderer, icon, {20, 20}, inColour(Qt::black, 24, 20)), first);
    EXPECT_EQ(renderer.fileDecodes(), decodes);
    EXPECT_EQ(cache.count(), cached);

    // A new version (a later modification time) is decoded once more and drawn.
    test::writeFile(path, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 100"><rect width="50" height="100"/></svg>)");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(opaqueBounds(render(renderer, icon, {20, 20}, inColour(Qt::black, 24, 20))), QRect(5, 0, 10, 20));
    EXPECT_EQ(renderer.fileDecodes(), decodes + 1);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(render(renderer, icon, {20, 20}, inColour(Qt::black, 24, 20)),
              render(renderer, LurelIcon::sfSymbol(QStringLiteral("questionmark")), {20, 20}, inColour(Qt::black, 24, 20)));
}

// A hidden view (the ring after its warm-up) drew the fallback while the file was read: its next
// paint, the first showing, finds the icon drawn at its size and only copies pixels.
TEST_F(IconRenderTest, WhatWasDrawnWhileAFileWasReadIsInTheCacheOnceTheFileIsIn) {
    test::writeFile(icons + QStringLiteral("wide.svg"), wideSvg);
    const QString greenPath = base + QStringLiteral("/green.png");
    test::writeFile(greenPath, test::pngIn({16, 16}, QColor(0, 200, 0)));
    apps.scriptedEntries.push_back(application(QStringLiteral("green"), greenPath));
    const struct {
        LurelIcon icon;
        QColor colour; // at the frame's centre
    } cases[] = {
        {LurelIcon::appIcon(QStringLiteral("green")), QColor(0, 200, 0)},
        {LurelIcon::svg(QStringLiteral("wide.svg")), QColor(Qt::red)},
    };
    for (const auto& [icon, colour] : cases) {
        SCOPED_TRACE(icon.text().toStdString());
        const auto paintOnce = [&] {
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.paint(painter, QRectF(0, 0, 32, 32), icon, inColour(Qt::red, 24, 20));
            return image;
        };
        paintOnce(); // the fallback, while the file is read
        ASSERT_TRUE(test::spinUntil([&] { return !renderer.loadingFiles(); }));
        const qsizetype cached = cache.count();
        const QImage drawn = paintOnce();
        EXPECT_EQ(cache.count(), cached) << "the paint after the read drew the icon anew";
        EXPECT_EQ(drawn.pixelColor(32, 32), colour);
    }
}

// An SVG icon may hold many small pictures inline that each cost some milliseconds to decode.
// Parsing the document decodes them all; that is done on the worker, so that the thread that draws
// spends on the icon's arrival and first paint a small part of what parsing it costs (both measured
// on this machine, in this thread's time).
TEST_F(IconRenderTest, AnSvgHoldingManyCostlyPicturesIsParsedOffTheThreadThatDraws) {
    const QByteArray picture = test::progressiveJpegCosting({256, 256}, InlineBudget::cheapDecodes / 4);
    constexpr int pictures = 40;
    QByteArray document = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                          R"( viewBox="0 0 40 40" width="40" height="40">)"
                          R"(<rect width="40" height="40" fill="#3050a0"/>)";
    for (int i = 0; i < pictures; ++i) {
        document += QStringLiteral(R"(<image x="%1" y="%2" width="4" height="4" xlink:href="data:image/jpeg;base64,)")
                        .arg(i % 10 * 4)
                        .arg(i / 10 * 4)
                        .toLatin1() +
                    picture.toBase64() + R"("/>)";
    }
    document += "</svg>";
    ASSERT_LT(document.size(), LurelIconRenderer::maximumFileBytes);
    const std::optional<QByteArray> own = SelfContainedSvg::from(document);
    ASSERT_TRUE(own);
    const auto parseCost = test::threadCost([&] { QSvgRenderer parsed(*own); });
    test::writeFile(icons + QStringLiteral("pictures.svg"), document);

    const LurelIcon icon = LurelIcon::svg(QStringLiteral("pictures.svg"));
    const auto started = PictureDecodes::threadTime();
    renderer.resolve(icon);
    ASSERT_TRUE(PictureDecodes::waitForDone(std::chrono::minutes(1))); // sleeps: costs this thread nothing
    ASSERT_TRUE(test::spinUntil([&] { return !renderer.loadingFiles(); }));
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.paint(painter, QRectF(0, 0, 32, 32), icon, inColour(Qt::red, 24, 32));
    painter.end();
    const auto spent = PictureDecodes::threadTime() - started;
    EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::red)) << "the icon is drawn";
    EXPECT_LT(spent, parseCost / 4) << "drawing thread " << spent.count() / 1000 << " us, parsing "
                                    << parseCost.count() / 1000 << " us";
}

// A parse cannot be stopped once begun: as the program ends, none begins, and the icon draws its
// fallback.
TEST_F(IconRenderTest, NoSvgIsParsedOnceTheDecodesAreStopped) {
    test::writeFile(icons + QStringLiteral("wide.svg"), wideSvg);
    const auto resume = qScopeGuard([] { PictureDecodes::allowAgain(); });
    PictureDecodes::stop();
    EXPECT_EQ(settled(renderer, LurelIcon::svg(QStringLiteral("wide.svg"))).kind, ResolvedIcon::Kind::symbol);
}

TEST(IconPixmapCacheTest, IsBoundedAndClearedWhenThePaletteChanges) {
    IconPixmapCache cache(40); // KiB: two 64 x 64 pixmaps of 16 KiB each fit, a third evicts one
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::red);
    for (int i = 0; i < 3; ++i) {
        cache.insert(IconCacheKey{0, QString::number(i), 0, {64, 64}, 1, 0}, pixmap);
    }
    EXPECT_EQ(cache.count(), 2);
    EXPECT_LE(cache.totalKiB(), 40);
    EXPECT_EQ(cache.find(IconCacheKey{0, QStringLiteral("0"), 0, {64, 64}, 1, 0}), nullptr);
    ASSERT_NE(cache.find(IconCacheKey{0, QStringLiteral("2"), 0, {64, 64}, 1, 0}), nullptr);
    // Any part of the key tells entries apart.
    EXPECT_EQ(cache.find(IconCacheKey{0, QStringLiteral("2"), 0, {64, 64}, 2, 0}), nullptr);
    EXPECT_EQ(cache.find(IconCacheKey{0, QStringLiteral("2"), 0, {64, 64}, 1, 0xffff0000}), nullptr);

    const QPalette saved = QApplication::palette();
    QPalette changed = LightPalette::make();
    changed.setColor(QPalette::WindowText, Qt::darkRed);
    QApplication::setPalette(changed);
    EXPECT_EQ(cache.count(), 0);
    QApplication::setPalette(saved);
}

// Files that block a reader for good (a FIFO nobody writes, named by an SVG's <image> or by a desktop
// entry's Icon=) leave the thread that paints free, and never leave a worker stuck either: the rest of
// such an SVG is drawn, the FIFO itself is the application's fallback.
TEST_F(IconRenderTest, IconFilesThatWouldBlockAreNeitherWaitedOnNorFollowed) {
    QDir().mkpath(icons);
    test::UnwrittenFifo fifo(base + QStringLiteral("/pipe"));
    test::writeFile(icons + QStringLiteral("refers.svg"), test::svgReferring(fifo.path()));
    test::writeFile(base + QStringLiteral("/app.svg"), test::svgReferring(fifo.path()));
    apps.scriptedEntries.push_back(application(QStringLiteral("piped"), fifo.path()));
    apps.scriptedEntries.push_back(application(QStringLiteral("referring"), base + QStringLiteral("/app.svg")));
    int loads = 0;
    renderer.setFileLoadedHandler([&] { ++loads; });

    const LurelIcon svg = LurelIcon::svg(QStringLiteral("refers.svg"));
    const LurelIcon piped = LurelIcon::appIcon(QStringLiteral("piped"));
    const LurelIcon referring = LurelIcon::appIcon(QStringLiteral("referring"));
    QElapsedTimer painting;
    painting.start();
    EXPECT_EQ(renderer.resolve(svg).source, QStringLiteral("questionmark")) << "its fallback until it is in";
    EXPECT_EQ(renderer.resolve(piped).source, QStringLiteral("app.dashed"));
    EXPECT_EQ(renderer.resolve(referring).source, QStringLiteral("app.dashed")) << "its fallback until it is in";
    EXPECT_LT(painting.elapsed(), 2000) << "the thread that paints waited on the FIFO";

    EXPECT_EQ(settled(renderer, svg).kind, ResolvedIcon::Kind::svgFile);
    EXPECT_GT(coveredPixels(render(renderer, svg, {32, 32}, inColour(Qt::black, 24, 20))), 50) << "its own shapes";
    EXPECT_EQ(settled(renderer, piped), (ResolvedIcon{ResolvedIcon::Kind::symbol, QStringLiteral("app.dashed"), 0}));
    EXPECT_EQ(settled(renderer, referring).kind, ResolvedIcon::Kind::appIcon);
    EXPECT_GT(coveredPixels(render(renderer, referring, {32, 32}, inColour(Qt::black, 24, 20))), 50);
    EXPECT_GE(loads, 3) << "each file that came in was announced";
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// SVG bytes under an image's name (an imported picture, a desktop entry's Icon= ending in .png) and an
// SVG holding, two levels down, another that names the FIFO: each is read through the same filter, so
// neither a worker nor the thread that makes the SVG renderer waits, and each still draws its shapes.
TEST_F(IconRenderTest, SvgContentIsFilteredWhateverItsNameAndAtAnyDepth) {
    QDir().mkpath(icons);
    test::UnwrittenFifo fifo(base + QStringLiteral("/disguise-pipe"));
    test::writeFile(icons + QStringLiteral("disguised.png"), test::svgReferring(fifo.path()));
    test::writeFile(icons + QStringLiteral("nested.svg"),
                    test::svgHolding(test::svgHolding(test::svgReferring(fifo.path())), "image/png"));
    test::writeFile(base + QStringLiteral("/disguised-app.png"), test::svgReferring(fifo.path()));
    apps.scriptedEntries.push_back(application(QStringLiteral("disguised"), base + QStringLiteral("/disguised-app.png")));

    for (const LurelIcon& icon : {LurelIcon::image(QStringLiteral("disguised.png")), LurelIcon::svg(QStringLiteral("nested.svg")),
                                  LurelIcon::appIcon(QStringLiteral("disguised"))}) {
        EXPECT_NE(settled(renderer, icon).kind, ResolvedIcon::Kind::symbol) << icon.text().toStdString();
        EXPECT_GT(coveredPixels(render(renderer, icon, {32, 32}, inColour(Qt::black, 24, 20))), 50)
            << icon.text().toStdString();
    }
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// An application icon named by theme is looked up in the icon folders and read on the worker too: a
// FIFO planted in the theme neither holds the painting thread nor a worker, and a regular themed
// PNG or SVG still draws once it is in.
TEST_F(IconRenderTest, ThemeNamedAppIconsAreFoundAndReadOnTheWorker) {
    const QString iconFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/icons");
    const QString hicolor = iconFolder + QStringLiteral("/hicolor");
    // As on a desktop, where the platform names a theme: Qt's own lookup would find the FIFO too.
    const QString formerTheme = QIcon::themeName();
    const QStringList formerPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({iconFolder});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const auto restoreTheme = qScopeGuard([&] {
        QIcon::setThemeName(formerTheme);
        QIcon::setThemeSearchPaths(formerPaths);
    });
    QDir().mkpath(hicolor + QStringLiteral("/48x48/apps"));
    QDir().mkpath(hicolor + QStringLiteral("/16x16/apps"));
    QDir().mkpath(hicolor + QStringLiteral("/scalable/apps"));
    test::writeFile(hicolor + QStringLiteral("/index.theme"),
                    "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,48x48/apps,scalable/apps\n\n"
                    "[16x16/apps]\nSize=16\nContext=Applications\nType=Threshold\n\n"
                    "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n\n"
                    "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nContext=Applications\nType=Scalable\n");
    test::UnwrittenFifo fifo(hicolor + QStringLiteral("/48x48/apps/tessarune-piped.png"));
    test::writeFile(hicolor + QStringLiteral("/16x16/apps/tessarune-green.png"), test::pngIn({16, 16}, QColor(0, 200, 0)));
    test::writeFile(hicolor + QStringLiteral("/scalable/apps/tessarune-wide.svg"), wideSvg);
    apps.scriptedEntries.push_back(application(QStringLiteral("piped"), QStringLiteral("tessarune-piped")));
    apps.scriptedEntries.push_back(application(QStringLiteral("green"), QStringLiteral("tessarune-green")));
    apps.scriptedEntries.push_back(application(QStringLiteral("wide"), QStringLiteral("tessarune-wide")));
    apps.scriptedEntries.push_back(application(QStringLiteral("unknown"), QStringLiteral("tessarune-none")));
    int loads = 0;
    renderer.setFileLoadedHandler([&] { ++loads; });

    const LurelIcon piped = LurelIcon::appIcon(QStringLiteral("piped"));
    const LurelIcon green = LurelIcon::appIcon(QStringLiteral("green"));
    const LurelIcon wide = LurelIcon::appIcon(QStringLiteral("wide"));
    const LurelIcon unknown = LurelIcon::appIcon(QStringLiteral("unknown"));
    QElapsedTimer painting;
    painting.start();
    for (const LurelIcon& icon : {piped, green, wide, unknown}) {
        EXPECT_EQ(renderer.resolve(icon).source, QStringLiteral("app.dashed"))
            << icon.text().toStdString() << ": its fallback until it is in";
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.paint(painter, QRectF(0, 0, 32, 32), icon, inColour(Qt::black, 24, 20));
    }
    EXPECT_LT(painting.elapsed(), 2000) << "the thread that paints waited on the FIFO";

    ASSERT_TRUE(test::spinUntil([&] { return loads >= 4; })) << "each lookup was announced";
    EXPECT_EQ(renderer.resolve(piped), (ResolvedIcon{ResolvedIcon::Kind::symbol, QStringLiteral("app.dashed"), 0}));
    EXPECT_EQ(renderer.resolve(unknown), (ResolvedIcon{ResolvedIcon::Kind::symbol, QStringLiteral("app.dashed"), 0}));
    EXPECT_EQ(renderer.resolve(green).kind, ResolvedIcon::Kind::appIcon);
    EXPECT_EQ(renderer.resolve(wide).kind, ResolvedIcon::Kind::appIcon);
    const QImage drawn = render(renderer, green, {32, 32}, inColour(Qt::red, 24, 20));
    EXPECT_EQ(drawn.pixelColor(16, 16), QColor(0, 200, 0)) << "the themed PNG, scaled to the frame";
    EXPECT_GT(coveredPixels(render(renderer, wide, {32, 32}, inColour(Qt::black, 24, 20))), 150)
        << "the themed SVG";
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// Pictures far larger than they are drawn (SVG stating 4,000 x 4,000 under an image's name, PNGs of
// 2,000 x 2,000) are decoded at about the size they are drawn: six of them stay decoded together, so
// a later paint reads nothing again and draws each picture, not its fallback. One drawn larger later
// is decoded once more at that size and drawn sharp.
TEST_F(IconRenderTest, LargePicturesAreDecodedAtTheSizeTheyAreDrawnAndKeepEachOther) {
    const QByteArray halves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000">)"
                              R"(<rect width="2000" height="4000" fill="#ff0000"/>)"
                              R"(<rect x="2000" width="2000" height="4000" fill="#0000ff"/></svg>)";
    QImage large(2000, 2000, QImage::Format_RGB32);
    large.fill(QColor(0, 0, 255));
    QByteArray largePng;
    QBuffer buffer(&largePng);
    buffer.open(QIODevice::WriteOnly);
    large.save(&buffer, "PNG");
    std::vector<std::pair<LurelIcon, QColor>> pictures; // the colour at the icon's centre right
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("large-%1.png").arg(i);
        test::writeFile(icons + name, i < 4 ? halves : largePng);
        pictures.emplace_back(LurelIcon::image(name), QColor(0, 0, 255));
    }
    const IconStyle ringStyle = inColour(Qt::black, 24, 28);
    const auto paintAll = [&] {
        QImage canvas(6 * 48, 48, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        for (size_t i = 0; i < pictures.size(); ++i) {
            renderer.paint(painter, QRectF(double(i) * 48, 0, 48, 48), pictures[i].first, ringStyle);
        }
        return canvas;
    };
    paintAll(); // the fallbacks, while the files are read
    ASSERT_TRUE(test::spinUntil([&] { return !renderer.loadingFiles(); }));
    const int decodes = renderer.fileDecodes();
    EXPECT_EQ(decodes, 6);
    const QImage drawn = paintAll();
    EXPECT_FALSE(renderer.loadingFiles()) << "a picture given up for another is read again";
    EXPECT_EQ(renderer.fileDecodes(), decodes);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(drawn.pixelColor(int(i) * 48 + 30, 24), pictures[i].second) << i;
    }
    EXPECT_LT(renderer.decodedKiB(), 6 * 64 * 64 * 4 / 1024) << "decoded at the drawn size";

    // Drawn at 256 device pixels: decoded again within that square, the halves meet sharply.
    const auto paintLarge = [&] {
        QImage canvas(256, 256, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        renderer.paint(painter, QRectF(0, 0, 256, 256), pictures[0].first, inColour(Qt::black));
        return canvas;
    };
    paintLarge();
    ASSERT_TRUE(test::spinUntil([&] { return !renderer.loadingFiles(); }));
    EXPECT_EQ(renderer.fileDecodes(), decodes + 1);
    const QImage sharp = paintLarge();
    EXPECT_EQ(sharp.pixelColor(126, 128), QColor(255, 0, 0));
    EXPECT_EQ(sharp.pixelColor(129, 128), QColor(0, 0, 255));
}
