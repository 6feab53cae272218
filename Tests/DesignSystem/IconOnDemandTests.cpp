#include "DesignSystem/IconOnDemand.hpp"
#include "DesignSystem/IconThemeLookup.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestFiles.hpp"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScopeGuard>
#include <QTemporaryDir>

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

// The window's icon is found by name in the icon folders and read from a regular file only: a theme
// whose index is a FIFO nobody writes is not waited on, an SVG icon is drawn without what it names
// outside itself, and an icon that is a FIFO is no icon.
TEST(IconOnDemand, TheThemesIconIsReadWithoutWaitingOnAnyFifo) {
    QTemporaryDir data;
    const QByteArray formerData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", formerData); });
    const QString hicolor = data.path() + QStringLiteral("/icons/hicolor");
    QDir().mkpath(hicolor + QStringLiteral("/scalable/apps"));
    QDir().mkpath(hicolor + QStringLiteral("/48x48/apps"));
    test::UnwrittenFifo index(hicolor + QStringLiteral("/index.theme"));
    test::UnwrittenFifo pipe(data.path() + QStringLiteral("/pipe"));
    test::writeFile(hicolor + QStringLiteral("/scalable/apps/tessarune-test-window.svg"), test::svgReferring(pipe.path()));
    test::UnwrittenFifo piped(hicolor + QStringLiteral("/48x48/apps/tessarune-test-piped.png"));

    const QIcon window = IconOnDemand::fromTheme(QStringLiteral("tessarune-test-window"));
    ASSERT_FALSE(window.isNull());
    const QImage pixels = window.pixmap(32).toImage();
    ASSERT_EQ(pixels.size(), QSize(32, 32));
    EXPECT_GT(pixels.pixelColor(16, 16).alpha(), 200) << "its own square";
    EXPECT_TRUE(IconOnDemand::fromTheme(QStringLiteral("tessarune-test-piped")).isNull());
    EXPECT_EQ(index.rescues() + pipe.rescues() + piped.rescues(), 0) << "a reader was stuck on a FIFO";
}
