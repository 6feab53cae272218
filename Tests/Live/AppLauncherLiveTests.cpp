/*
 * Runs AppLauncher with the real desktop index, window system and process runner, and judges it by
 * what shows up outside it. Each test writes a desktop entry whose command is touch, then launches
 * that entry's id. A marker file therefore proves that a process was started, and its absence,
 * together with a change of active window, that a running application was reused.
 */
#include "LiveSupport.hpp"

#include "Core/Services/Implementations/AppLauncher.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

namespace {

void writeEntry(const QString& id, const QByteArray& body) {
    // The body follows the Name line directly, so each key in it has to bring its own newline.
    test::writeFile(qEnvironmentVariable("XDG_DATA_HOME") + u"/applications/"_qs + id + u".desktop"_qs,
                    "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\n" + body);
}

} // namespace

TEST(AppLauncherLiveTest, StartsTheDesktopEntrysProgram) {
    const QString folder = test::TemporaryXdgFolders::root() + u"/work dir"_qs;
    QDir().mkpath(folder);
    // The file name is relative and contains a space: "work dir/a marker" appears only if the
    // quotes keep it one argument and Path becomes the working directory.
    writeEntry(u"tessarune-marker"_qs, "Exec=/usr/bin/touch \"a marker\" %U\nPath=" + folder.toUtf8() + "\n");
    auto connection = std::make_shared<X11Connection>();
    AppLauncher launcher(std::make_shared<XdgDesktopAppIndex>(), std::make_shared<EwmhWindowSystem>(connection),
                         std::make_shared<QtProcessRunner>());

    test::awaitTask(launcher.launch(u"tessarune-marker"_qs));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(folder + u"/a marker"_qs); }));
}

TEST(AppLauncherLiveTest, ARunningApplicationIsActivatedAndNotStartedAgain) {
    const QString marker = test::TemporaryXdgFolders::root() + u"/second-instance"_qs;
    // StartupWMClass repeats the string given to the running window below, which ties that window
    // to this entry although its id differs.
    writeEntry(u"tessarune-running"_qs, "Exec=/usr/bin/touch " + marker.toUtf8() + "\nStartupWMClass=TessaruneRunning\n");
    auto connection = std::make_shared<X11Connection>();
    auto windows = std::make_shared<EwmhWindowSystem>(connection);
    AppLauncher launcher(std::make_shared<XdgDesktopAppIndex>(), windows, std::make_shared<QtProcessRunner>());

    OtherClient client;
    ProbeWindow running(client, "tessarune-running", "TessaruneRunning");
    ProbeWindow stranger(client, "stranger", "Stranger");
    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows->clientWindows();
        return std::count_if(list.begin(), list.end(),
                             [&](const WindowInfo& w) { return w.id == running.id() || w.id == stranger.id(); }) == 2;
    }));
    // With the stranger active first, the running window can't already be in front when launch is
    // called.
    ASSERT_TRUE(windows->activate(stranger.id()));
    ASSERT_TRUE(awaitActive(*windows, stranger.id()));

    test::awaitTask(launcher.launch(u"tessarune-running"_qs));
    EXPECT_TRUE(awaitActive(*windows, running.id()));
    pump(200); // proves that no second copy starts
    EXPECT_FALSE(QFile::exists(marker));
}
