#include "LiveSupport.hpp"

#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>

using namespace tessarune;
using namespace tessarune::live;

namespace {

// A top-level window of "another application": its own connection, class and pid.
class ProbeWindow {
public:
    explicit ProbeWindow(OtherClient& client, const QByteArray& instance, const QByteArray& wmClass)
        : m_client(client) {
        xcb_connection_t* c = client.xcb();
        m_window = xcb_generate_id(c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray classHint = instance + '\0' + wmClass + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(classHint.size()), classHint.constData());
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        const std::array<std::uint32_t, 9> hints{1, 1, 0, 0, 0, 0, 0, 0, 0}; // input hint: takes focus
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints.data());
        xcb_map_window(c, m_window);
        client.sync();
    }
    ~ProbeWindow() {
        xcb_destroy_window(m_client.xcb(), m_window);
        m_client.sync();
    }

    xcb_window_t id() const { return m_window; }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_client.xcb(), xcb_intern_atom(m_client.xcb(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }

    OtherClient& m_client;
    xcb_window_t m_window;
};

// Waits until the window is active and answers what activeWindow() said then (focus may move on).
std::optional<WindowInfo> awaitActive(EwmhWindowSystem& windows, std::uint64_t id) {
    std::optional<WindowInfo> active;
    waitUntil([&] {
        active = windows.activeWindow();
        return active && active->id == id;
    });
    return active && active->id == id ? active : std::nullopt;
}

} // namespace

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
    EXPECT_EQ(active->wmInstance, "tessarune-probe");
    EXPECT_EQ(active->wmClass, "TessaruneProbe");
    EXPECT_EQ(index.appKeyOf(*active), "tessarune-probe");

    // A window without a desktop entry is keyed by its executable; activation brings it forward.
    ASSERT_TRUE(windows.activate(stranger.id()));
    const auto strangerActive = awaitActive(windows, stranger.id());
    ASSERT_TRUE(strangerActive);
    const QString self = *XdgDesktopAppIndex::executableOfProcess(getpid());
    EXPECT_EQ(index.appKeyOf(*strangerActive), "exec:" + self);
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
