#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "Settings/ChooserTestSupport.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// What the application object runs as it goes (the toolkit's own, exported for that end).
void qt_call_post_routines();

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QColor centre(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(AppIconLoader, FindsThemeIconsByNameLargestFirstThenPixmaps) {
    QTemporaryDir dir;
    const QString base = dir.filePath(u"icons"_s);
    write(base + u"/hicolor/16x16/apps/editor.png"_s, test::gradientPng());
    write(base + u"/hicolor/48x48/apps/editor.png"_s, test::gradientPng());
    write(base + u"/hicolor/256x256/apps/viewer.png"_s, test::gradientPng());
    write(base + u"/hicolor/scalable/apps/viewer.svg"_s, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    write(base + u"/mytheme/32x32/apps/editor.png"_s, test::gradientPng());
    write(dir.filePath(u"pixmaps/legacy.xpm"_s), "/* XPM */");
    const QStringList bases = {base};
    struct Row {
        QString icon;
        QStringList themes;
        std::optional<QString> found;
    };
    const std::vector<Row> rows = {
        {u"editor"_s, {u"hicolor"_s}, base + u"/hicolor/48x48/apps/editor.png"_s},
        {u"editor"_s, {u"mytheme"_s, u"hicolor"_s}, base + u"/mytheme/32x32/apps/editor.png"_s},
        {u"viewer"_s, {u"hicolor"_s}, base + u"/hicolor/scalable/apps/viewer.svg"_s},
        {u"legacy"_s, {u"hicolor"_s}, dir.filePath(u"pixmaps/legacy.xpm"_s)},
        {u"missing"_s, {u"hicolor"_s}, std::nullopt},
        {u""_s, {u"hicolor"_s}, std::nullopt},
        {u"../editor"_s, {u"hicolor"_s}, std::nullopt},
        {base + u"/hicolor/16x16/apps/editor.png"_s, {}, base + u"/hicolor/16x16/apps/editor.png"_s},
        {dir.filePath(u"gone.png"_s), {}, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(AppIconLoader::locate(row.icon, row.themes, bases), row.found) << row.icon.toStdString();
    }
}

TEST(AppIconLoader, DecodesOffTheMainThreadAndFallsBackToTheGenericIconLoggingADamagedFileOnce) {
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.png"_s);
    const QString damaged = dir.filePath(u"damaged.png"_s);
    write(good, test::gradientPng());
    write(damaged, "\x89PNG\r\n\x1a\nbroken");
    IconPixmapCache cache;
    AppIconLoader loader(cache);
    LogCapture log;

    EXPECT_EQ(loader.pixmap(good, 34, 1), nullptr); // a placeholder until it is decoded
    EXPECT_EQ(loader.pixmap(good, 34, 1), nullptr);
    EXPECT_EQ(loader.pendingCount(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return loader.pendingCount() == 0; }));
    const QPixmap* icon = loader.pixmap(good, 34, 1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(34, 34));
    EXPECT_GT(centre(*icon).red(), 150); // the gradient, not a symbol

    for (int size : {22, 34}) {
        loader.pixmap(damaged, size, 1);
        ASSERT_TRUE(test::spinUntil([&] { return loader.pendingCount() == 0; }));
        const QPixmap* fallback = loader.pixmap(damaged, size, 1);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->size(), QSize(size, size));
    }
    EXPECT_EQ(log.countContaining(u"damaged.png"_s), 1);

    loader.pixmap(u"no-such-icon"_s, 22, 2);
    ASSERT_TRUE(test::spinUntil([&] { return loader.pendingCount() == 0; }));
    const QPixmap* generic = loader.pixmap(u"no-such-icon"_s, 22, 2);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->size(), QSize(44, 44));
    EXPECT_EQ(log.countContaining(u"no-such-icon"_s), 0); // an unknown name is no damage
}

// A desktop entry's Icon= that is a FIFO nobody writes, or an SVG whose <image> names one (under any
// name, or held inline by another): the first is the generic icon, the others are drawn without what
// they name, and no worker is ever stuck on the
// FIFO (the program's exit waits for its workers).
TEST(AppIconLoader, IconsThatWouldBlockAreNeverWaitedOn) {
    QTemporaryDir dir;
    test::UnwrittenFifo fifo(dir.filePath(u"pipe.png"_s));
    const QString referring = dir.filePath(u"referring.svg"_s);
    write(referring, test::svgReferring(fifo.path()));
    EXPECT_TRUE(AppIconLoader::decode(fifo.path(), 16).isNull());
    const QImage drawn = AppIconLoader::decode(referring, 16);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(drawn.pixelColor(8, 8).alpha(), 200) << "its own shapes";
    // The same SVG under a PNG's name, and one holding it inline, are filtered all the same.
    const QString disguised = dir.filePath(u"disguised.png"_s);
    write(disguised, test::svgReferring(fifo.path()));
    const QString holding = dir.filePath(u"holding.svg"_s);
    write(holding, test::svgHolding(test::svgReferring(fifo.path())));
    for (const QString& path : {disguised, holding}) {
        const QImage image = AppIconLoader::decode(path, 16);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GT(image.pixelColor(8, 8).alpha(), 200) << path.toStdString();
    }

    IconPixmapCache cache;
    AppIconLoader loader(cache);
    LogCapture log;
    loader.pixmap(fifo.path(), 22, 1);
    ASSERT_TRUE(test::spinUntil([&] { return loader.pendingCount() == 0; }));
    EXPECT_NE(loader.pixmap(fifo.path(), 22, 1), nullptr);
    EXPECT_EQ(log.countContaining(fifo.path()), 1) << "told once, as a damaged file is";
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}

// Pictures are decoded on a pool of their own: with every thread of the toolkit's global pool taken
// (which the toolkit's own painting waits for, and which long decodes used to fill), an application
// icon and an item's picture still come in.
TEST(AppIconLoader, PicturesDecodeWhileTheToolkitsOwnPoolIsFull) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"picture.png"_s);
    write(picture, test::gradientPng());
    QThreadPool& toolkits = *QThreadPool::globalInstance();
    const int threads = toolkits.maxThreadCount();
    QSemaphore held;
    for (int i = 0; i < threads; ++i) {
        toolkits.start([&held] { held.acquire(); });
    }
    const auto letGo = qScopeGuard([&] {
        held.release(threads);
        toolkits.waitForDone();
    });
    ASSERT_TRUE(test::spinUntil([&] { return toolkits.activeThreadCount() == threads; }));

    IconPixmapCache cache;
    AppIconLoader loader(cache);
    loader.pixmap(picture, 34, 1);
    LurelIconRenderer renderer([&](const LurelIcon&) { return std::optional<QString>(picture); }, nullptr, &cache);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&canvas);
        renderer.paint(painter, QRectF(0, 0, 64, 64), LurelIcon::image(u"picture.png"_s), IconStyle{});
    }
    EXPECT_TRUE(test::spinUntil([&] { return loader.pendingCount() == 0 && !renderer.loadingFiles(); }, 10000))
        << "a decode waited for the toolkit's pool";
    ASSERT_NE(loader.pixmap(picture, 34, 1), nullptr);
    EXPECT_GT(centre(*loader.pixmap(picture, 34, 1)).red(), 150);
    EXPECT_EQ(renderer.resolve(LurelIcon::image(u"picture.png"_s)).kind, ResolvedIcon::Kind::image);
}

// A decode thread that drew an SVG's text made a font cache of its own, which the toolkit frees only
// as that thread ends. The decode threads end as the application object goes, while the toolkit is
// still there: none is left idle to end in the middle of the exit handlers and leave its cache behind.
TEST(AppIconLoaderDeathTest, TheDecodeThreadsEndAsTheApplicationObjectGoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const QString path = dir.filePath(u"lettered.svg"_s);
            write(path, "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
                        "<text x='2' y='22' font-size='18'>Ab</text></svg>");
            auto worker = std::make_shared<QPointer<QThread>>();
            const QImage drawn = PictureDecodes::run([path, worker] {
                                     *worker = QThread::currentThread();
                                     return AppIconLoader::decode(path, 32);
                                 }).result();
            const bool ran = !worker->isNull();
            qt_call_post_routines();
            // A pool deletes a thread once it has ended and its thread storage is freed.
            const bool left = !worker->isNull();
            std::fprintf(stderr, "drawn %d, decode thread %d, left after the end %d\n", int(!drawn.isNull()), int(ran),
                         int(left));
            std::_Exit(!drawn.isNull() && ran && !left ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
