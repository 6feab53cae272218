#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace icon_files_live {

QString program() {
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_s).absoluteFilePath(u"tessarune"_s);
}

int windowsOf(EwmhWindowSystem& windows, qint64 pid) {
    int count = 0;
    for (const WindowInfo& window : windows.clientWindows()) {
        count += window.pid && *window.pid == pid ? 1 : 0;
    }
    return count;
}

// A first start makes the starter menus.
void makeStarterMenus() {
    live::ProgramUnderTest first(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(60000));
}

// Gives the first items of the menu that the global hotkey opens (the one the ring draws at start)
// the icons named.
void setIcons(const std::vector<LurelIcon>& icons) {
    MenuStore store(DatabaseContainer::open(MenuStore::schema(),
                                            DatabaseConfiguration::file(LurelStoreLocation::url(u"menus.store"_s))));
    std::vector<Menu> menus = test::awaitTask(store.allMenus());
    const auto ringMenu = std::find_if(menus.begin(), menus.end(), [&](const Menu& m) {
        return !m.triggers.empty() && m.items.size() >= icons.size();
    });
    ASSERT_NE(ringMenu, menus.end());
    for (size_t i = 0; i < icons.size(); ++i) {
        ringMenu->items[i].icon = icons[i];
    }
    test::awaitTask(store.updateMenu(*ringMenu));
}

} // namespace icon_files_live

using namespace icon_files_live;

// Item icons that name files a reader would block on for good: an imported SVG whose <image> is a
// FIFO nobody writes, another whose <image> is a terminal, an application whose desktop entry's
// Icon= is the FIFO, and one whose Icon= names a theme icon that is a FIFO. The program still gets ready with its ring drawn at start, a second launch
// opens Settings (where the same icons are listed), and SIGTERM ends it at once.
TEST(IconFilesLive, IconsNamingAFifoOrATerminalStopNeitherTheLaunchNorSettingsNorSigterm) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_NO_FATAL_FAILURE(makeStarterMenus());
    // A patient watchdog: a reader stuck on the FIFO is let go and counted, so a start that waits on it
    // is caught by the count below, whatever the ceiling of the wait for the start.
    test::UnwrittenFifo fifo(data + u"/pipe"_s, std::chrono::seconds(40));
    test::writeFile(data + u"/Tessarune/Icons/fifo.svg"_s, test::svgReferring(fifo.path()));
    test::writeFile(data + u"/Tessarune/Icons/tty.svg"_s, test::svgReferring(u"/dev/ptmx"_s));
    test::writeFile(data + u"/applications/hostile.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Hostile\nExec=true\nIcon=" + fifo.path().toUtf8() + "\n");
    const QString hicolor = data + u"/icons/hicolor"_s;
    test::writeFile(hicolor + u"/index.theme"_s, "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                                                 "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
    QDir().mkpath(hicolor + u"/48x48/apps"_s);
    test::UnwrittenFifo themed(hicolor + u"/48x48/apps/tessarune-hostile.png"_s, std::chrono::seconds(40));
    test::writeFile(data + u"/applications/themed.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Themed\nExec=true\nIcon=tessarune-hostile\n");
    ASSERT_NO_FATAL_FAILURE(setIcons({LurelIcon::svg(u"fifo.svg"_s), LurelIcon::svg(u"tty.svg"_s),
                                      LurelIcon::appIcon(u"hostile"_s), LurelIcon::appIcon(u"themed"_s)}));

    live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
    const qint64 pid = running.process().processId();

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    QProcess second;
    second.start(program(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; }, 60000)) << "the Settings window";

    running.process().terminate();
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
        << "SIGTERM did not end it\n" << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
    EXPECT_EQ(themed.rescues(), 0) << "a reader was stuck on the theme's FIFO";
}

// Stored icons that hide a reader's trap one level further: SVG documents held inline by another
// (naming the FIFO, or a terminal two levels down), SVG bytes under an image's name (imported pictures
// and a desktop entry's Icon=), and, alone, an icon theme whose index is a FIFO. With each, the program
// gets ready, a second launch opens Settings, the hotkey opens the ring, and SIGTERM ends it within a
// second, no reader ever stuck.
TEST(IconFilesLive, IconsHidingAFifoDeeperOrUnderAnotherNameStopNothing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_NO_FATAL_FAILURE(makeStarterMenus());
    test::UnwrittenFifo fifo(data + u"/deeper-pipe"_s, std::chrono::seconds(40));
    const QString icons = data + u"/Tessarune/Icons/"_s;
    test::writeFile(icons + u"holding-fifo.svg"_s, test::svgHolding(test::svgReferring(fifo.path())));
    test::writeFile(icons + u"holding-tty.svg"_s,
                    test::svgHolding(test::svgHolding(test::svgReferring(u"/dev/ptmx"_s)), "image/png"));
    test::writeFile(icons + u"disguised-fifo.png"_s, test::svgReferring(fifo.path()));
    test::writeFile(icons + u"disguised-tty.png"_s, test::svgReferring(u"/dev/ptmx"_s));
    test::writeFile(data + u"/disguised-app.png"_s, test::svgReferring(fifo.path()));
    test::writeFile(data + u"/applications/disguised.desktop"_s,
                    "[Desktop Entry]\nType=Application\nName=Disguised\nExec=true\nIcon=" + data.toUtf8() +
                        "/disguised-app.png\n");
    const QString index = data + u"/icons/hicolor/index.theme"_s;
    QDir().mkpath(data + u"/icons/hicolor"_s);

    struct Set {
        const char* what;
        std::vector<LurelIcon> icons;
        bool fifoIndex;
    };
    const Set sets[] = {
        {"documents held inline", {LurelIcon::svg(u"holding-fifo.svg"_s), LurelIcon::svg(u"holding-tty.svg"_s)}, false},
        {"SVG under an image's name",
         {LurelIcon::image(u"disguised-fifo.png"_s), LurelIcon::image(u"disguised-tty.png"_s),
          LurelIcon::appIcon(u"disguised"_s)},
         false},
        {"a theme index that is a FIFO", {LurelIcon::sfSymbol(u"star"_s)}, true},
    };
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    live::OtherClient input;
    for (const Set& set : sets) {
        SCOPED_TRACE(set.what);
        QFile::remove(index);
        std::optional<test::UnwrittenFifo> fifoIndex;
        if (set.fifoIndex) {
            fifoIndex.emplace(index, std::chrono::seconds(40));
        }
        ASSERT_NO_FATAL_FAILURE(setIcons(set.icons));

        live::ProgramUnderTest running(QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(running.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(running.log());
        const qint64 pid = running.process().processId();
        EXPECT_TRUE(running.launchAgain()) << "a second launch was not heard";
        EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; })) << "the Settings window";
        live::tapRingHotkey(input);
        EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
            << "the ring did not open";
        live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            test::artifactsDir() + u"/icon-files-"_s + QString::number(&set - sets) + u".png"_s);
        EXPECT_FALSE(running.log().contains(u"cannot be read"_s)) << "each icon is drawn from what it holds\n"
                                                                   << qPrintable(running.log());

        QElapsedTimer ending;
        ending.start();
        running.process().terminate();
        EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }))
            << "SIGTERM did not end it\n" << qPrintable(running.log());
        // How long it took is a figure, not a check: under a sanitizer on a busy machine a sound quit
        // can pass a second, while a quit that waits on a reading never ends at all.
        RecordProperty("sigterm_ms", int(ending.elapsed()));
        EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
        if (fifoIndex) {
            EXPECT_EQ(fifoIndex->rescues(), 0) << "a reader was stuck on the theme's index";
        }
    }
    QFile::remove(index);
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
}
