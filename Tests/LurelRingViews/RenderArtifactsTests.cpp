/*
 * Paints the ring in four states and the list in one, and saves each picture as a PNG in the
 * artifacts folder. Only three pixel colours of the first picture are compared with the palette;
 * the rest is there to be looked at. The fixture writes the icon files and scripts one installed
 * app, and both views receive the same file resolver and app index. A view reads its icon files on
 * a worker, so the first ring and the list are painted once to start the reading, waited for, and
 * painted again for the saved picture.
 */
#include "Features/LurelRing/Views/LurelRingView.hpp"
#include "Features/LurelRing/Views/MenuListRuntimeView.hpp"
#include "LurelRingViews/RingViewFixtures.hpp"

#include "Data/Models/KeyCombo.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;
using LD = RingAppearance::LabelDisplay;

namespace {

// Paints the widget on a mid-grey desktop so that the plate's edge shows.
QImage onDesktop(QWidget& view) {
    // The image has two pixels per point: a 624 pt ring gives 1248 pixels a side, while the
    // painter still works in points.
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(120, 128, 140));
    // DrawChildren without DrawWindowBackground keeps the widget's own background from covering
    // the grey.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

class RenderArtifactsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString base = TemporaryXdgFolders::root();
        test::writeFile(base + QStringLiteral("/photo.png"), gradientPng());
        test::writeFile(base + QStringLiteral("/app.png"), gradientPng());
        DesktopEntry entry;
        entry.id = QStringLiteral("org.example.Editor");
        entry.name = QStringLiteral("Editor");
        entry.icon = base + QStringLiteral("/app.png");
        apps.scriptedEntries.push_back(entry);
        // The folder is captured by value because the resolver is kept in a member and called
        // after SetUp has returned. Only pictures resolve to a file here; for other kinds of icon
        // the answer is nullopt.
        files = [base](const LurelIcon& icon) -> std::optional<QString> {
            if (icon.kind() == LurelIcon::Kind::image) {
                return base + QLatin1Char('/') + icon.text();
            }
            return std::nullopt;
        };
    }

    // With a display given, all twelve items carry it. Without one, orders 1 and 9 get icon and
    // text, order 5 gets text only, and the others keep none of their own.
    std::vector<MenuItem> mixedItems(std::optional<LD> labels = std::nullopt) {
        const KeyCombo copy = KeyCombo::cmdShiftV;
        const std::vector<std::pair<QString, LurelIcon>> rows{
            {QStringLiteral("コピー"), LurelIcon::sfSymbol(QStringLiteral("doc.on.doc"))},
            {QStringLiteral("ペースト"), LurelIcon::sfSymbol(QStringLiteral("doc.on.clipboard"))},
            {QStringLiteral("Editor"), LurelIcon::appIcon(QStringLiteral("org.example.Editor"))},
            {QStringLiteral("写真"), LurelIcon::image(QStringLiteral("photo.png"))},
            {QStringLiteral("ロケット"), LurelIcon::emoji(QStringLiteral("🚀"))},
            {QStringLiteral("検索"), LurelIcon::sfSymbol(QStringLiteral("magnifyingglass"))},
            {QStringLiteral("スクリーンショットを撮影して保存"), LurelIcon::sfSymbol(QStringLiteral("camera.viewfinder"))},
            {QStringLiteral("音量"), LurelIcon::sfSymbol(QStringLiteral("speaker.wave.2.fill"))},
            {QStringLiteral("Wi-Fi"), LurelIcon::sfSymbol(QStringLiteral("wifi"))},
            {QStringLiteral("メモ"), LurelIcon::emoji(QStringLiteral("📝"))},
            {QStringLiteral("未インストール"), LurelIcon::appIcon(QStringLiteral("not.installed"))},
            {QStringLiteral("設定"), LurelIcon::sfSymbol(QStringLiteral("gearshape"))},
        };
        std::vector<MenuItem> items;
        // The order also indexes the table above, so this bound has to match its number of rows.
        for (int order = 0; order < 12; ++order) {
            Action action = order == 0 ? Action::keystroke(copy) : Action::text(QStringLiteral("x"));
            std::optional<LD> display = labels;
            if (!labels && order % 4 == 1) {
                display = order == 5 ? LD::textOnly : LD::iconAndText;
            }
            items.push_back(ringItem(order, rows[order].first, display, std::nullopt, std::move(action),
                                     rows[order].second));
        }
        return items;
    }

    // The file suffix picks the image format. A failed write is reported without stopping the
    // test, so the later pictures are still made.
    QString save(const QImage& image, const char* name) {
        const QString path = artifactsDir() + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    // The views hold a pointer to this index. They are locals of the test body and so are
    // destroyed before the fixture's members.
    FakeDesktopAppIndex apps;
    LurelIconRenderer::FileResolver files;
};

} // namespace

TEST_F(RenderArtifactsTest, RingsAndListRenderWithThePlateTilesBadgesAndCore) {
    LurelRingView ring;
    ring.resize(624, 624);
    ring.setIconSources(files, &apps);

    LurelRingContent content;
    content.items = mixedItems(LD::iconOnly);
    content.currentMode = QStringLiteral("Global");
    content.forcedSelectionOrder = 0; // lifted, with its tooltip
    ring.setContent(content);
    onDesktop(ring); // the icon files are read on a worker meanwhile
    ASSERT_TRUE(spinUntil([&] { return !ring.iconFilesLoading(); }));
    const QImage iconRing = onDesktop(ring);
    save(iconRing, "ring-12-icons.png");
    // The plate, a tile and the core are where they belong, in their colours.
    auto at = [&](const QImage& image, QPointF ringPoint) {
        // pixelColor counts real pixels, so the widget position in points is doubled to match the
        // image's ratio of 2.
        return image.pixelColor((ring.fromRing(ringPoint) * 2).toPoint());
    };
    // The plate is 354 pt wide, so its edge is 177 pt from the centre and this point is inside its
    // rounded corner. It is also about 212 pt out, past the tiles, which end near 154.
    EXPECT_EQ(at(iconRing, {150, 150}), LurelColors::ringPlate);
    // Slot 6 is centred at (0, 128) with a half width of 26, so 20 pt lower is still on the tile
    // but clear of its middle, where the symbol is.
    EXPECT_EQ(at(iconRing, {0, 128 + 20}), LurelColors::ringTile);
    EXPECT_EQ(at(iconRing, {0, 30}), LurelColors::ringCore);

    content.items = mixedItems();
    content.forcedSelectionOrder.reset();
    content.currentMode = QStringLiteral("エディタ");
    content.coreIconBundleID.reset();
    ring.setContent(content);
    save(onDesktop(ring), "ring-12-mixed-labels.png");

    // The three items keep their orders 2, 6 and 9, so they stay in those slots instead of closing
    // up.
    content.items = {mixedItems()[2], mixedItems()[6], mixedItems()[9]};
    content.currentMode = QStringLiteral("サブメニュー");
    content.coreIconBundleID = QStringLiteral("org.example.Editor");
    ring.setContent(content);
    save(onDesktop(ring), "ring-submenu.png");

    content.items.clear();
    ring.setContent(content);
    save(onDesktop(ring), "ring-empty.png");

    MenuListRuntimeView list;
    list.resize(300, 460);
    list.setIconSources(files, &apps);
    std::vector<MenuItem> rows = mixedItems();
    // One row now opens a menu and another has a selection key, so the picture shows these
    // variants too.
    rows[3].action = Action::openMenu(QUuid::createUuid());
    rows[4].selectionKey = QStringLiteral("a");
    list.setContent(Menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("よく使う項目"), MenuType::list,
                         std::nullopt, rows),
                    true);
    list.resize(300, list.sizeHint().height() + 40);
    // Row 0 is the back row, so row 2 is the item at index 1. Its rectangle is read after the
    // resize, so that the pointer lands where the row now is.
    moveTo(&list, list.rowRect(2).center());
    onDesktop(list);
    ASSERT_TRUE(spinUntil([&] { return !list.iconFilesLoading(); }));
    save(onDesktop(list), "list-menu.png");
}
