#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ProfileEditor/MenuRow.hpp"
#include "Support/FakeIconFileChooser.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"

#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::test;

namespace menu_row_icon_tests {

// A row of a menu with `icon`, painted until its icon file is in.
QImage paintedRow(std::optional<LurelIcon> icon, bool* sawPlaceholder = nullptr) {
    const Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Files"), MenuType::pie, std::move(icon));
    QWidget host; // told when the file is in
    QImage image(240, MenuRow::sizeHint().height(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Selected, so that a hover backing never tells rows apart.
        return MenuRow::paint(painter, QRectF(image.rect()), menu, MenuRow::State{false, true, false}, false, &host);
    };
    const bool pending = paint();
    if (sawPlaceholder) {
        *sawPlaceholder = pending;
    }
    EXPECT_TRUE(spinUntil([&] { return !paint(); }));
    return image;
}

// The icon's frame alone.
QImage iconOf(const QImage& row) {
    const int side = int(MenuRow::iconFrame);
    return row.copy(int(MenuRow::paddingX), (row.height() - side) / 2, side, side);
}

// The middle of the icon's square, and a point just inside its corner (which no symbol covers).
QPoint iconCentre(const QImage& row) { return {int(MenuRow::paddingX + MenuRow::iconFrame / 2), row.height() / 2}; }
QPoint iconCorner(const QImage& row) { return {int(MenuRow::paddingX) + 3, row.height() / 2 - 6}; }

} // namespace menu_row_icon_tests

using namespace menu_row_icon_tests;

TEST(MenuRowIcon, ImportedFilesAreDrawnOnceDecodedAndMissingOnesFallBack) {
    const SVGIconStore store;
    const LurelIcon svg = store.importSVG(goodIconSvg);
    const LurelIcon image = store.importImage(gradientPng(), QStringLiteral("gradient.png"));
    const QImage questionmark = paintedRow(LurelIcon::sfSymbol(QStringLiteral("questionmark")));
    const QImage photo = paintedRow(LurelIcon::sfSymbol(QStringLiteral("photo")));

    // The SVG fills its square in the row's ink: a corner the fallback symbol leaves blank is inked.
    bool placeholder = false;
    const QImage svgRow = paintedRow(svg, &placeholder);
    EXPECT_TRUE(placeholder) << "the first paint shows a placeholder while the file is decoded";
    svgRow.save(artifactsDir() + QStringLiteral("/menu-row-svg-icon.png"));
    EXPECT_NE(iconOf(svgRow), iconOf(questionmark));
    const QColor corner = svgRow.pixelColor(iconCorner(svgRow));
    EXPECT_LT(corner.lightness(), 200) << "the square is drawn in the ink";

    // The picture keeps its own colours.
    const QImage imageRow = paintedRow(image);
    EXPECT_NE(iconOf(imageRow), iconOf(photo));
    EXPECT_GT(imageRow.pixelColor(iconCentre(imageRow)).hsvSaturation(), 100) << "the gradient's colour";

    // Missing files: the ring's fallback symbols.
    EXPECT_EQ(iconOf(paintedRow(LurelIcon::svg(QStringLiteral("00000000-0000-0000-0000-00000000DEAD.svg")))),
              iconOf(questionmark));
    EXPECT_EQ(iconOf(paintedRow(LurelIcon::image(QStringLiteral("00000000-0000-0000-0000-00000000DEAD.png")))),
              iconOf(photo));
}

TEST(MenuRowIcon, ARowThatGoesWhileItsIconDecodesIsLeftAlone) {
    const LurelIcon svg = SVGIconStore().importSVG(goodIconSvg);
    const Menu menu(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("Gone"), MenuType::pie, svg);
    QImage image(240, MenuRow::sizeHint().height(), QImage::Format_ARGB32_Premultiplied);
    const auto paintFor = [&](QWidget* host) {
        QPainter painter(&image);
        return MenuRow::paint(painter, QRectF(image.rect()), menu, MenuRow::State{false, true, false}, false, host);
    };
    {
        QWidget list;
        ASSERT_TRUE(paintFor(&list)); // starts the decode
        paintFor(&list); // a repaint while it waits, or just after it ended
    }
    // The decode ends after the list is gone; a later list of the same icon finds it in.
    QWidget again;
    EXPECT_TRUE(spinUntil([&] { return !paintFor(&again); }));
}
