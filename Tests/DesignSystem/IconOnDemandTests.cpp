#include "DesignSystem/IconOnDemand.hpp"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace tessarune;

// Made, copied and set as every window's icon, the icon is not looked up; the first measure or
// drawing looks it up once for every copy and answers the loaded icon's pixels.
TEST(IconOnDemand, IsLoadedOnceOnItsFirstUseNotWhenMadeOrSetForTheWindows) {
    int loads = 0;
    const QIcon icon = IconOnDemand::make([&loads] {
        ++loads;
        QPixmap red(16, 16);
        red.fill(Qt::red);
        return QIcon(red);
    });
    const QIcon copy = icon;
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);
    const QIcon asSet = QApplication::windowIcon();
    EXPECT_EQ(loads, 0);

    EXPECT_FALSE(asSet.isNull());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(copy.availableSizes(), QList<QSize>{QSize(16, 16)});
    const QImage pixels = icon.pixmap(16).toImage();
    ASSERT_EQ(pixels.size(), QSize(16, 16));
    EXPECT_EQ(pixels.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(loads, 1);
    QApplication::setWindowIcon(before);
}

// A name the theme does not hold gives a null icon and null pixmaps, as the theme's own look-up does.
TEST(IconOnDemand, ANameTheThemeLacksIsANullIcon) {
    const QIcon icon = IconOnDemand::fromTheme(QStringLiteral("tessarune-test-no-such-icon"));
    EXPECT_TRUE(icon.isNull());
    EXPECT_TRUE(icon.pixmap(32).isNull());
}
