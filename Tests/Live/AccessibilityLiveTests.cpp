#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tessarune;

// The symbol grid's painted cells reach a screen reader as buttons named by their symbol, and the
// press action of one picks it as a click does.
TEST(AccessibilityLive, AScreenReaderPressesASymbolCellByName) {
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready()) << "no session or accessibility bus could be started";
    QProcess picker;
    picker.setProcessEnvironment(bus.environment());
    picker.start(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("tessarune_test_picker")),
                 {QStringLiteral("star")});
    ASSERT_TRUE(picker.waitForStarted(5000));

    QString found;
    // Cells are named in Japanese: "star" is 星, "star.fill" 星 塗り.
    const int status = bus.press(QStringLiteral("tessarune_test_picker"), QStringLiteral("星"),
                                 {QStringLiteral("星 塗り")}, found);
    EXPECT_EQ(status, 0) << qPrintable(found);
    QByteArray picks;
    EXPECT_TRUE(live::waitUntil([&] {
        picks += picker.readAllStandardOutput();
        return picks.contains("picked star\n");
    })) << qPrintable(found) << picks.constData();
    EXPECT_EQ(picks, QByteArray("picked star\n")) << "one press, one pick";
    picker.kill();
    picker.waitForFinished(3000);
}
