#include "LiveSupport.hpp"

#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11ActiveWindowWatch.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(WindowSystemLiveTest, TheFrontmostWindowResolvesToItsDesktopEntry) {
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/tessarune");
    QDir().mkpath(applications);
    QFile file(applications + QStringLiteral("/probe.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Probe\nExec=probe %U\nStartupWMClass=TessaruneProbe\n");
    file.close();

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    XdgDesktopAppIndex index;
    const QFuture<void> loaded = index.loaded();
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    OtherClient client;
    ProbeWindow probe(client, "tessarune-probe", "TessaruneProbe");
    ProbeWindow stranger(client, "stranger", "Stranger");

    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows.clientWindows();
        return std::count_if(list.begin(), list.end(), [&](const WindowInfo& w) {
                   return w.id == probe.id() || w.id == stranger.id();
               }) == 2;
    }));
    ASSERT_TRUE(windows.activate(probe.id()));
    const auto active = awaitActive(windows, probe.id());
    ASSERT_TRUE(active);
    EXPECT_EQ(active->pid, getpid());
    EXPECT_EQ(active->wmInstance, QStringLiteral("tessarune-probe"));
    EXPECT_EQ(active->wmClass, QStringLiteral("TessaruneProbe"));
    EXPECT_EQ(index.appKeyOf(*active), QStringLiteral("tessarune-probe"));

    // A window without a desktop entry is keyed by its executable; activation brings it forward.
    ASSERT_TRUE(windows.activate(stranger.id()));
    const auto strangerActive = awaitActive(windows, stranger.id());
    ASSERT_TRUE(strangerActive);
    const QString self = *XdgDesktopAppIndex::executableOfProcess(getpid());
    EXPECT_EQ(index.appKeyOf(*strangerActive), QStringLiteral("exec:") + self);
    ASSERT_TRUE(windows.activate(probe.id()));
    EXPECT_TRUE(awaitActive(windows, probe.id()));
}

TEST(WindowSystemLiveTest, AVanishedWindowIsNoError) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    const WindowInfo gone = windows.describe(0x7fffff);
    EXPECT_EQ(gone.pid, std::nullopt);
    EXPECT_TRUE(gone.wmClass.isEmpty());
    EXPECT_TRUE(windows.activate(0x7fffff)); // the request goes out; it just takes no effect
    EXPECT_FALSE(windows.activate(0));
    EXPECT_TRUE(connection->isAvailable());
}

// The window manager's change of the active window reaches the tracker as it happens, and the
// application in front is then answered without asking the display.
TEST(WindowSystemLiveTest, TheTrackerFollowsTheActiveWindowFromItsChanges) {
    auto connection = std::make_shared<X11Connection>();
    auto windows = std::make_shared<EwmhWindowSystem>(connection);
    auto index = std::make_shared<FakeDesktopAppIndex>();
    auto watch = std::make_shared<X11ActiveWindowWatch>(connection);
    ASSERT_TRUE(watch->isWatching());
    FrontmostAppTracker tracker(windows, index, watch);
    int changes = 0;
    QObject::connect(&tracker, &FrontmostAppTracker::changed, [&] { ++changes; });

    OtherClient client;
    ProbeWindow first(client, "first", "First", 4001);
    ProbeWindow second(client, "second", "Second", 4002);
    index->applications.insert(first.id(), WindowApplication{QStringLiteral("org.example.First"), std::nullopt});
    index->applications.insert(second.id(), WindowApplication{QStringLiteral("org.example.Second"), std::nullopt});
    for (const ProbeWindow* probe : {&first, &second}) {
        ASSERT_TRUE(windows->activate(probe->id()));
        ASSERT_TRUE(awaitActive(*windows, probe->id()));
        const QString key = probe == &first ? QStringLiteral("org.example.First") : QStringLiteral("org.example.Second");
        EXPECT_TRUE(waitUntil([&] { return tracker.current().appKey == key; })) << key.toStdString();
        EXPECT_EQ(tracker.current().target->pid, probe == &first ? 4001 : 4002);
    }
    EXPECT_GE(changes, 2);
}
