#include "Live/AtSpiFocusListener.hpp"
#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Core/Services/Implementations/FrontmostAppTracker.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/Choosers/RunningAppCatalog.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11ActiveWindowWatch.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace client_process_live {

using namespace test::macKeys;
// "calc"
const std::vector<std::uint16_t> calcQuery = {8, 0, 37, 8};

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/client-process-"_s + name + u".png"_s);
}

QByteArray windowProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                         nullptr);
    QByteArray bytes;
    if (reply != nullptr) {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    }
    free(reply);
    return bytes;
}

// A top-level window of the test's other client that names no process: no _NET_WM_PID, and
// `machine` as WM_CLIENT_MACHINE when given.
class UnnamedWindow {
public:
    UnnamedWindow(OtherClient& client, const QByteArray& instance, const QByteArray& machine = {}) : m_client(client) {
        xcb_connection_t* c = client.xcb();
        m_window = xcb_generate_id(c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray classHint = instance + '\0' + instance.toUpper() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(classHint.size()), classHint.constData());
        if (!machine.isEmpty()) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                                std::uint32_t(machine.size()), machine.constData());
        }
        const std::array<std::uint32_t, 9> hints{1, 1, 0, 0, 0, 0, 0, 0, 0}; // input hint: takes focus
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints.data());
        xcb_map_window(c, m_window);
        client.sync();
    }
    ~UnnamedWindow() {
        xcb_destroy_window(m_client.xcb(), m_window);
        m_client.sync();
    }
    UnnamedWindow(const UnnamedWindow&) = delete;
    UnnamedWindow& operator=(const UnnamedWindow&) = delete;

    xcb_window_t id() const { return m_window; }

private:
    OtherClient& m_client;
    xcb_window_t m_window;
};

// xcalc, started for the test and ended with it; its managed window once the window manager lists it.
class Xcalc {
public:
    Xcalc() {
        endWithTheTest(m_process);
        m_process.start(u"/usr/bin/xcalc"_s, {});
    }
    ~Xcalc() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    Xcalc(const Xcalc&) = delete;
    Xcalc& operator=(const Xcalc&) = delete;

    qint64 pid() const { return m_process.processId(); }

    std::optional<xcb_window_t> waitForWindow(OtherClient& client) {
        std::optional<xcb_window_t> found;
        waitUntil([&] {
            const QByteArray list = windowProperty(client.xcb(), client.root(), client.atom("_NET_CLIENT_LIST"));
            for (qsizetype at = 0; at + 4 <= list.size(); at += 4) {
                xcb_window_t window = 0;
                std::memcpy(&window, list.constData() + at, 4);
                if (windowProperty(client.xcb(), window, XCB_ATOM_WM_CLASS).startsWith("xcalc\0")) {
                    found = window;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    QProcess m_process;
};

// Every window of the tree under `window`, itself first.
std::vector<xcb_window_t> windowTree(xcb_connection_t* c, xcb_window_t window) {
    std::vector<xcb_window_t> windows{window};
    for (size_t next = 0; next < windows.size(); ++next) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, windows[next]), nullptr);
        if (tree != nullptr) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
        }
        free(tree);
    }
    return windows;
}

// Hears the key presses that reach a window (or any window inside it) from a connection of its own:
// a client can select key presses on another client's window beside it.
class KeyPressWatch {
public:
    explicit KeyPressWatch(xcb_window_t window) {
        const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        for (const xcb_window_t each : windowTree(m_client.xcb(), window)) {
            xcb_change_window_attributes(m_client.xcb(), each, XCB_CW_EVENT_MASK, &mask);
        }
        m_client.sync();
    }
    bool heard(xcb_keycode_t keycode) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_client.xcb())) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode) {
                m_heard = true;
            }
            free(event);
        }
        return m_heard;
    }

private:
    OtherClient m_client;
    bool m_heard = false;
};

std::vector<QString> storedExclusions() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading)).excludedBundleIDs;
}

std::optional<Profile> storedProfile(const QString& key) {
    MenuStore store(MenusController::makeLiveContainer());
    for (const Profile& profile : test::awaitTask(store.allProfiles())) {
        if (profile.appBundleID == key) {
            return profile;
        }
    }
    return std::nullopt;
}

// A window that names no process of its own gets its client's, as the display knows it: listed by the
// running-application catalog under its executable's key, and the same key is what the tracker says
// is in front. A window of another host, or one that is gone, gets no process, whatever its client is here.
TEST(ClientProcessLive, AWindowWithoutItsOwnPidIsKeyedByItsClientsExecutable) {
    auto connection = std::make_shared<X11Connection>();
    auto windows = std::make_shared<EwmhWindowSystem>(connection);
    auto index = std::make_shared<XdgDesktopAppIndex>();
    const QFuture<void> loaded = index->loaded();
    ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }));
    auto watch = std::make_shared<X11ActiveWindowWatch>(connection);
    FrontmostAppTracker tracker(windows, index, watch);
    RunningAppCatalog catalog(*windows, *index, std::nullopt, std::nullopt);

    OtherClient client;
    UnnamedWindow local(client, "unnamed-local");
    UnnamedWindow remote(client, "unnamed-remote", "elsewhere.invalid");
    ASSERT_TRUE(waitUntil([&] {
        const auto list = windows->clientWindows();
        return std::count_if(list.begin(), list.end(), [&](const WindowInfo& w) {
                   return w.id == local.id() || w.id == remote.id();
               }) == 2;
    }));
    ASSERT_EQ(windowProperty(client.xcb(), local.id(), client.atom("_NET_WM_PID")), QByteArray());
    const QString key = u"exec:"_s + *XdgDesktopAppIndex::executableOfProcess(getpid());

    EXPECT_EQ(windows->describe(local.id()).pid, getpid());
    EXPECT_EQ(windows->describe(remote.id()).pid, std::nullopt);
    xcb_window_t goneID = XCB_WINDOW_NONE;
    {
        UnnamedWindow gone(client, "unnamed-gone");
        goneID = gone.id();
    }
    EXPECT_EQ(windows->describe(goneID).pid, std::nullopt) << "a window that is gone has no process, though its client runs on";
    const std::vector<RunningApp> apps = catalog.enumerate();
    EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [&](const RunningApp& app) { return app.key == key; }))
        << key.toStdString();

    ASSERT_TRUE(windows->activate(local.id()));
    ASSERT_TRUE(awaitActive(*windows, local.id()));
    EXPECT_TRUE(waitUntil([&] { return tracker.current().appKey == key; })) << key.toStdString();
    ASSERT_TRUE(tracker.current().target);
    EXPECT_EQ(tracker.current().target->pid, getpid());

    ASSERT_TRUE(windows->activate(remote.id()));
    ASSERT_TRUE(awaitActive(*windows, remote.id()));
    EXPECT_TRUE(waitUntil([&] { return tracker.current().appKey != key; }));
    EXPECT_FALSE(tracker.current().target) << "no process to bring back for another host's window";
}

// The real program with xcalc running, which has no desktop entry and whose window names no process:
// the excluded-applications pane offers it among the open applications, the new-profile picker finds
// it by "calc" and adds its profile, whose menu the hotkey opens over it once the profile says so;
// excluded with the keys in the pane, the hotkey goes to xcalc and opens nothing.
TEST(ClientProcessLive, XcalcIsOfferedGivenAProfileAndExcluded) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true)); // no first-run window
    const QString xcalcKey = u"exec:/usr/bin/xcalc"_s;
    LiveInput input;
    OtherClient& client = input.client();
    Xcalc xcalc;
    const std::optional<xcb_window_t> calculator = xcalc.waitForWindow(client);
    ASSERT_TRUE(calculator.has_value()) << "xcalc shows its window";
    ASSERT_EQ(windowProperty(client.xcb(), *calculator, client.atom("_NET_WM_PID")), QByteArray())
        << "xcalc's window names no process";

    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());
    FocusListener listener(bus);
    ASSERT_TRUE(listener.ready()) << qPrintable(listener.output());
    QString output;
    const auto clickOn = [&](const QString& name) {
        const QRect at = bus.locate(u"Tessarune"_s, {name}, output).value(name);
        ASSERT_FALSE(at.isNull()) << qPrintable(name) << "\n" << qPrintable(output);
        input.click(at.center());
    };
    const auto type = [&](const std::vector<std::uint16_t>& macKeys) {
        for (const std::uint16_t k : macKeys) {
            input.chord({key(k)});
        }
    };

    // Offered among the open applications.
    ASSERT_NO_FATAL_FAILURE(clickOn(u"list item=除外アプリ 0"_s));
    EXPECT_FALSE(bus.locate(u"Tessarune"_s, {u"list item=xcalc"_s}, output).isEmpty()) << qPrintable(output);
    saveScreen(u"excluded-list"_s);

    // A profile from the picker, found by "calc"; the hotkey over xcalc opens its menu once it is direct.
    ASSERT_NO_FATAL_FAILURE(clickOn(u"list item=プロファイルを追加"_s));
    ASSERT_TRUE(listener.waitForLast(u"[text] アプリを検索"_s)) << qPrintable(listener.output());
    type(calcQuery);
    bool onXcalc = false;
    for (int step = 0; step < 10 && !onXcalc; ++step) {
        const qsizetype before = listener.heard().size();
        type({macDown});
        onXcalc = listener.waitForNextOf(u"[list item] "_s, before) == u"[list item] xcalc"_s;
    }
    ASSERT_TRUE(onXcalc) << qPrintable(listener.output());
    saveScreen(u"profile-picker"_s);
    type({macReturn});
    ASSERT_TRUE(waitUntil([&] { return storedProfile(xcalcKey).has_value(); })) << qPrintable(program.log());
    EXPECT_EQ(storedProfile(xcalcKey)->name, u"xcalc"_s);
    ASSERT_NO_FATAL_FAILURE(clickOn(u"radio button=直接"_s));
    ASSERT_TRUE(waitUntil([&] { return storedProfile(xcalcKey)->ringEntry == RingEntryMode::direct; }))
        << qPrintable(program.log());

    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    ASSERT_TRUE(windows.activate(*calculator));
    const std::optional<WindowInfo> front = awaitActive(windows, *calculator);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, xcalc.pid()) << "the display names xcalc's process";
    tapRingHotkey(client);
    ASSERT_TRUE(waitUntil([&] { return ringWindowShown(client.xcb(), client.root()); })) << qPrintable(program.log());
    const std::optional<AccessibilityBus::HeardRing> ring = bus.heardRing(u"Tessarune"_s, output);
    ASSERT_TRUE(ring) << qPrintable(output);
    // The new profile's menu is empty; the global one that would open otherwise is not.
    EXPECT_EQ(ring->name, u"Main Menu"_s);
    EXPECT_EQ(ring->description, u"0 項目"_s);
    saveScreen(u"profile-ring"_s);
    input.chord({key(macEscape)});
    ASSERT_TRUE(waitUntil([&] { return !ringWindowShown(client.xcb(), client.root()); }));

    // Excluded with the keys in the pane's search: the hotkey then reaches xcalc.
    ASSERT_NO_FATAL_FAILURE(clickOn(u"list item=除外アプリ 0"_s));
    ASSERT_NO_FATAL_FAILURE(clickOn(u"text=アプリを検索"_s));
    type(calcQuery);
    ASSERT_FALSE(bus.locate(u"Tessarune"_s, {u"list item=xcalc"_s}, output).isEmpty()) << qPrintable(output);
    type({macDown});
    saveScreen(u"excluded-search"_s);
    type({macReturn});
    ASSERT_TRUE(waitUntil([] { return storedExclusions() == std::vector<QString>{u"exec:/usr/bin/xcalc"_s}; }))
        << qPrintable(program.log());
    saveScreen(u"excluded"_s);

    KeyPressWatch atXcalc(*calculator);
    ASSERT_TRUE(windows.activate(*calculator));
    ASSERT_TRUE(awaitActive(windows, *calculator));
    ASSERT_TRUE(program.waitForLog(u"an excluded application is in front"_s)) << qPrintable(program.log());
    tapRingHotkey(client);
    EXPECT_TRUE(waitUntil([&] { return atXcalc.heard(key(macSpace)); })) << "the hotkey reaches xcalc";
    EXPECT_FALSE(ringWindowShown(client.xcb(), client.root())) << qPrintable(program.log());
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}

// Started while a window with a profile of its own is already active, as from a terminal or at login:
// the window is looked at before the desktop entries are read, when it belongs to no application yet,
// and the first press of the hotkey still opens its application's menu rather than the global one.
TEST(ClientProcessLive, TheFirstPressOpensTheMenuOfTheApplicationAlreadyInFront) {
    const QString appID = u"org.example.FrontProbe"_s;
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + u"/"_s + appID + u".desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Front Probe\nExec=frontprobe\nStartupWMClass=FRONTPROBE\n");
    entry.close();

    // The store as a first start leaves it, with a profile of the probe's application beside the global one.
    live::StartedProgram started;
    const QUuid profileID = QUuid::createUuid(), menuID = QUuid::createUuid();
    ASSERT_NO_FATAL_FAILURE(started.stopAfterFirstStartAdding(
        Profile(profileID, u"Front Probe"_s, appID, std::nullopt, {menuID}, menuID, RingEntryMode::direct),
        {Menu(menuID, profileID, u"Front Menu"_s)}));

    LiveInput input;
    OtherClient& client = input.client();
    UnnamedWindow probe(client, "frontprobe");
    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<WindowInfo> managed = windows.clientWindows();
        return std::any_of(managed.begin(), managed.end(), [&](const WindowInfo& w) { return w.id == probe.id(); });
    }));
    ASSERT_TRUE(windows.activate(probe.id()));
    ASSERT_TRUE(awaitActive(windows, probe.id()));

    started.program.emplace(started.bus.environment());
    ASSERT_TRUE(started.program->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(started.log());
    ASSERT_EQ(windows.activeWindow().value_or(WindowInfo{}).id, probe.id()) << "the probe stayed in front";
    tapRingHotkey(client);
    ASSERT_TRUE(waitUntil([&] { return ringWindowShown(client.xcb(), client.root()); })) << qPrintable(started.log());
    QString output;
    const std::optional<AccessibilityBus::HeardRing> ring = started.bus.heardRing(u"Tessarune"_s, output);
    ASSERT_TRUE(ring) << qPrintable(output) << "\n" << qPrintable(started.log());
    EXPECT_EQ(ring->name, u"Front Menu"_s);
    EXPECT_EQ(ring->description, u"0 項目"_s);
    saveScreen(u"front-at-start"_s);
    input.chord({key(macEscape)});
    EXPECT_TRUE(waitUntil([&] { return !ringWindowShown(client.xcb(), client.root()); }));
}

} // namespace client_process_live
