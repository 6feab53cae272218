#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/IconPixmapCache.hpp"
#include "Features/Settings/ProfileEditor/MenuRow.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

// The rows' decoded icon files are held in the shared icon cache, which is bounded and drops what it
// must: a list that shows ever new imported icons does not keep every picture it ever decoded.
TEST(MenuRowIconCache, DecodedFilesLiveInTheSharedBoundedCacheAndComeBackAfterItDropsThem) {
    const LurelIcon svg = SVGIconStore().importSVG(goodIconSvg);
    const LurelIcon image = SVGIconStore().importImage(gradientPng(), QStringLiteral("cached.png"));
    QWidget host;
    QImage canvas(240, MenuRow::sizeHint().height(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&](const LurelIcon& icon) {
        const Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Cached"), MenuType::pie, icon);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        return MenuRow::paint(painter, QRectF(canvas.rect()), menu, MenuRow::State{false, true, false}, false, &host);
    };
    IconPixmapCache& cache = IconPixmapCache::shared();
    cache.clear();
    for (const LurelIcon& icon : {svg, image}) {
        SCOPED_TRACE(icon.text().toStdString());
        EXPECT_TRUE(spinUntil([&] { return !paint(icon); }));
        const qsizetype held = cache.count();
        EXPECT_GE(held, 1) << "the decoded picture is in the shared cache";
        EXPECT_FALSE(paint(icon)) << "and found there on the next paint";

        cache.clear();
        EXPECT_TRUE(paint(icon)) << "a dropped picture is decoded again, with the placeholder meanwhile";
        EXPECT_TRUE(spinUntil([&] { return !paint(icon); }));
        cache.clear();
    }
}
