/*
 * Checks, on a display with a running window manager, how windows are listed, described, activated
 * and matched to applications. The code under test reads through its own X11 connection, while a
 * second client opens the probe windows and writes properties as a foreign program would. Since
 * the two connections are not ordered against each other, the tests sync the client after writing
 * a property and poll for whatever the window manager does in its own time. The last tests feed in
 * an overlong client list and windows that name another host.
 */
#include "LiveSupport.hpp"

#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Platform/Fake/FakeDesktopAppIndex.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11ActiveWindowWatch.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include <QDir>
#include <QFile>

#include "Utilities/Logging/LogSink.hpp"

#include <cstring>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;

TEST(WindowSystemLiveTest, TheFrontmostWindowResolvesToItsDesktopEntry) {
    // The folder counts towards the entry's id: applications/tessarune/probe.desktop is
    // tessarune-probe, the key expected below.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/tessarune");
    QDir().mkpath(applications);
    QFile file(applications + QStringLiteral("/probe.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // StartupWMClass is the same text as the probe window's class, which ties the window to this
    // entry.
    file.write("[Desktop Entry]\nType=Application\nName=Probe\nExec=probe %U\nStartupWMClass=TessaruneProbe\n");
    file.close();

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    // Created only after the entry is written and closed, so that its loading finds the file; keys
    // are asked for once loading has finished.
    XdgDesktopAppIndex index;
    const QFuture<void> loaded = index.loaded();
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    OtherClient client;
    ProbeWindow probe(client, "tessarune-probe", "TessaruneProbe");
    ProbeWindow stranger(client, "stranger", "Stranger");

    // The window manager lists new windows in its own time and order, so both are counted wherever
    // they stand.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows.clientWindows();
        return std::count_if(list.begin(), list.end(), [&](const WindowInfo& w) {
                   return w.id == probe.id() || w.id == stranger.id();
               }) == 2;
    }));
    ASSERT_TRUE(windows.activate(probe.id()));
    const auto active = awaitActive(windows, probe.id());
    ASSERT_TRUE(active);
    // The second client is only another connection of this same process, so its windows carry the
    // test's own process id.
    EXPECT_EQ(active->pid, getpid());
    EXPECT_EQ(active->wmInstance, QStringLiteral("tessarune-probe"));
    EXPECT_EQ(active->wmClass, QStringLiteral("TessaruneProbe"));
    EXPECT_EQ(index.appKeyOf(*active), QStringLiteral("tessarune-probe"));

    // A window without a desktop entry is keyed by its executable; activation brings it forward.
    ASSERT_TRUE(windows.activate(stranger.id()));
    const auto strangerActive = awaitActive(windows, stranger.id());
    ASSERT_TRUE(strangerActive);
    // The path of the test binary itself, as the stranger window belongs to this process.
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
    // Zero is no window at all, so it is refused, whereas the id of a vanished window is still
    // sent out.
    EXPECT_FALSE(windows.activate(0));
    // The X errors caused by the missing window must not count as a lost connection.
    EXPECT_TRUE(connection->isAvailable());
}

// The window manager's change of the active window reaches the tracker as it happens, and the
// application in front is then answered without asking the display.
TEST(WindowSystemLiveTest, TheTrackerFollowsTheActiveWindowFromItsChanges) {
    auto connection = std::make_shared<X11Connection>();
    auto windows = std::make_shared<EwmhWindowSystem>(connection);
    // The fake index answers by window id, so the test needs no desktop entries.
    auto index = std::make_shared<FakeDesktopAppIndex>();
    auto watch = std::make_shared<X11ActiveWindowWatch>(connection);
    ASSERT_TRUE(watch->isWatching());
    FrontmostAppTracker tracker(windows, index, watch);
    int changes = 0;
    QObject::connect(&tracker, &FrontmostAppTracker::changed, [&] { ++changes; });

    OtherClient client;
    // Both windows belong to this process; the made-up process ids tell them apart in the
    // tracker's target.
    ProbeWindow first(client, "first", "First", 4001);
    ProbeWindow second(client, "second", "Second", 4002);
    index->applications.insert(first.id(), WindowApplication{QStringLiteral("org.example.First"), std::nullopt});
    index->applications.insert(second.id(), WindowApplication{QStringLiteral("org.example.Second"), std::nullopt});
    for (const ProbeWindow* probe : {&first, &second}) {
        ASSERT_TRUE(windows->activate(probe->id()));
        ASSERT_TRUE(awaitActive(*windows, probe->id()));
        const QString key = probe == &first ? QStringLiteral("org.example.First") : QStringLiteral("org.example.Second");
        // Waited for separately: awaitActive asks the display, while the tracker learns of the
        // change through its watch, possibly a little later.
        EXPECT_TRUE(waitUntil([&] { return tracker.current().appKey == key; })) << key.toStdString();
        EXPECT_EQ(tracker.current().target->pid, probe == &first ? 4001 : 4002);
    }
    // One change for each window at least; the window manager may cause more on the way, so the
    // count is not exact.
    EXPECT_GE(changes, 2);
}

namespace {

// Creates the atom if the server lacks it, and gives XCB_ATOM_NONE when no reply comes. Atoms
// belong to the server, so the value holds for every connection.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The property's raw bytes, four to a window id, or nothing when the read fails. The length limit
// counts 32-bit units, so up to 4 MiB are read.
QByteArray rootProperty(OtherClient& client, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(
        client.xcb(), xcb_get_property(client.xcb(), 0, client.root(), property, XCB_ATOM_WINDOW, 0, 1 << 20), nullptr);
    QByteArray bytes = reply != nullptr ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                     xcb_get_property_value_length(reply))
                                        : QByteArray();
    free(reply);
    return bytes;
}

} // namespace

// Any client can write the client list: 65,536 windows that do not exist cost one bounded read (the
// first entries only, pipelined) and one log line, not an error line per window.
TEST(WindowSystemLiveTest, AClientListFullOfWindowsThatDoNotExistCostsOneBoundedRead) {
    OtherClient client;
    ProbeWindow probe(client, "tessarune-probe", "TessaruneProbe");
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    // Once the probe is listed, the window manager has written its list for it; a later write
    // would replace the one set below.
    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows.clientWindows();
        return std::any_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.id == probe.id(); });
    }));

    const xcb_atom_t clientList = internAtom(client.xcb(), "_NET_CLIENT_LIST");
    // The root window's property is shared by the whole display and outlives this client, so it is
    // put back at the end.
    const QByteArray saved = rootProperty(client, clientList);
    // The existing window comes first, so it falls within the part that is read and must survive
    // among the missing ones.
    std::vector<std::uint32_t> hostile{probe.id()};
    for (std::uint32_t i = 0; i < 65536; ++i) {
        hostile.push_back(0x19000000u + i); // the resources of a client that is not connected
    }
    // 65,537 ids of four bytes make 262,148 bytes, slightly more than a plain X request holds; xcb
    // then uses the BIG-REQUESTS extension.
    xcb_change_property(client.xcb(), XCB_PROP_MODE_REPLACE, client.root(), clientList, XCB_ATOM_WINDOW, 32,
                        std::uint32_t(hostile.size()), hostile.data());
    client.sync();

    // Started right before the read, so that only its lines are counted.
    LogCapture log;
    const std::vector<WindowInfo> read = windows.clientWindows();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().id, probe.id());
    EXPECT_EQ(read.front().pid, getpid());
    EXPECT_EQ(log.entries().size(), 1u);
    // All the entries read but the probe are missing: with a limit of 100, the line would name 99
    // missing windows and the first 100.
    EXPECT_EQ(log.countContaining(QStringLiteral("_NET_CLIENT_LIST: %1 of the windows read do not exist; only the first %2")
                                      .arg(EwmhWindowSystem::maxClientWindows - 1)
                                      .arg(EwmhWindowSystem::maxClientWindows)),
              1);

    // For format 32 the length counts ids, not bytes, hence the division by four.
    xcb_change_property(client.xcb(), XCB_PROP_MODE_REPLACE, client.root(), clientList, XCB_ATOM_WINDOW, 32,
                        std::uint32_t(saved.size() / 4), saved.constData());
    client.sync();
}

// A window's process id names a process of the machine its client runs on: a window of another host
// has none here, so no local process (and no exclusion or menu of a local application) is taken for it.
TEST(WindowSystemLiveTest, AWindowOfAnotherHostHasNoLocalProcess) {
    char host[256] = {};
    // The last byte is held back, so the name ends in a zero even if it was cut short.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    struct Case {
        const char* name;
        QByteArray machine; // empty: no WM_CLIENT_MACHINE
        bool local;
    };
    // A window that names no machine counts as local, and host names are compared without regard
    // to case.
    const Case cases[] = {
        {"no machine named", {}, true},
        {"this host", QByteArray(host), true},
        {"this host, in capitals", QByteArray(host).toUpper(), true},
        {"another host", "elsewhere.example.org", false},
    };
    OtherClient client;
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWindow probe(client, "remote-probe", "RemoteProbe");
        if (!c.machine.isEmpty()) {
            xcb_change_property(client.xcb(), XCB_PROP_MODE_REPLACE, probe.id(), XCB_ATOM_WM_CLIENT_MACHINE,
                                XCB_ATOM_STRING, 8, std::uint32_t(c.machine.size()), c.machine.constData());
            client.sync();
        }
        const WindowInfo described = windows.describe(probe.id());
        // The class is read for a remote window too, which shows that a missing process id comes
        // from the host and not from a failed read.
        EXPECT_EQ(described.wmClass, QStringLiteral("RemoteProbe"));
        EXPECT_EQ(described.pid, c.local ? std::optional<std::int32_t>(getpid()) : std::nullopt);
    }
}
