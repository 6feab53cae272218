#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/HostileFiles.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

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
    {
        // A first start makes the starter menus.
        live::ProgramUnderTest first(QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
        first.process().terminate();
        ASSERT_TRUE(first.process().waitForFinished(10000));
    }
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
    EXPECT_TRUE(live::waitUntil([&] { return running.process().state() == QProcess::NotRunning; }, 30000))
        << "SIGTERM did not end it\n" << qPrintable(running.log());
    EXPECT_EQ(running.process().exitCode(), 0) << qPrintable(running.log());
    EXPECT_EQ(fifo.rescues(), 0) << "a reader was stuck on the FIFO";
    EXPECT_EQ(themed.rescues(), 0) << "a reader was stuck on the theme's FIFO";
}
