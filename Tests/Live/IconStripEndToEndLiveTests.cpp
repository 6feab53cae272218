#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/RecentIconsStore.hpp"
#include "Support/TestArtifacts.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace icon_strip_e2e {

// How many pixels of `area` on the screen are close to `colour`.
int pixelsOf(const QRect& area, QColor colour) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int matching = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) + qAbs(pixel.blue() - colour.blue()) < 60) {
                ++matching;
            }
        }
    }
    return matching;
}

void writePicture(const QString& path, QColor colour) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
}

} // namespace icon_strip_e2e

using namespace icon_strip_e2e;

// The recent icons of the menu header's icon picker, as a user opens it: an application's icon and
// an imported picture, both read from files off the main thread, are drawn as soon as they are in,
// without anything else asking the picker to repaint.
TEST(IconStripEndToEnd, RecentIconsFromFilesAreDrawnOnceTheirFilesAreIn) {
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString appIconPath = data + u"/strip-pictures/strip-app.png"_s;
    ASSERT_NO_FATAL_FAILURE(writePicture(appIconPath, Qt::red));
    ASSERT_NO_FATAL_FAILURE(writePicture(data + u"/Tessarune/Icons/strip-picture.png"_s, Qt::blue));
    QDir().mkpath(data + u"/applications"_s);
    QFile entry(data + u"/applications/strip-app.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Strip App\nExec=true\nIcon=" + appIconPath.toUtf8() + "\n");
    entry.close();
    RecentIconsStore::record(LurelIcon::image(u"strip-picture.png"_s));
    RecentIconsStore::record(LurelIcon::appIcon(u"strip-app"_s));

    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::finished));
    ASSERT_NO_FATAL_FAILURE(
        started.openSettingsOnceStored([](MenuStore& store) { return storedMainMenu(store).has_value(); }));
    LiveInput input;
    const QString app = u"Tessarune"_s, iconButton = u"このメニューのアイコンを変更"_s;
    QString output;
    const QRect button = started.bus.locate(app, {iconButton}, output).value(iconButton);
    ASSERT_FALSE(button.isEmpty()) << qPrintable(output);
    input.click(button.center());

    // The picker's popover: a window of its own that bypasses the window manager.
    std::optional<QRect> popover;
    ASSERT_TRUE(waitUntil([&] {
        popover = popupWindow(input.client().xcb(), input.client().root(),
                              [](QRect r) { return r.width() >= 340 && r.width() <= 400 && r.height() >= 200; });
        return popover.has_value();
    })) << "the icon picker opened";
    // Each recent icon is a 16 point square of its colour: red for the application, blue for the
    // picture. Their placeholders are grey symbols.
    constexpr int drawnIcon = 16 * 16 / 2;
    const bool appDrawn = waitUntil([&] { return pixelsOf(*popover, Qt::red) >= drawnIcon; }, 20000);
    const bool pictureDrawn = waitUntil([&] { return pixelsOf(*popover, Qt::blue) >= drawnIcon; }, 20000);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, popover->x(), popover->y(), popover->width(), popover->height())
        .save(test::artifactsDir() + u"/icon-strip-recents.png"_s);
    EXPECT_TRUE(appDrawn) << "the application's icon, not its placeholder";
    EXPECT_TRUE(pictureDrawn) << "the imported picture, not its placeholder";
}
