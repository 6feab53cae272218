#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/MenuStore.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;
using namespace Qt::StringLiterals;

namespace settings_lifetime_e2e {

// Every X window titled "Tessarune" at least the Settings window's smallest size, mapped or not,
// anywhere under the root (a managed window sits inside its frame).
int settingsWindowsOnServer(xcb_connection_t* c, xcb_window_t parent, xcb_atom_t netName) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (tree == nullptr) {
        return 0;
    }
    int found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, children[i], netName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (name != nullptr && geometry != nullptr &&
            QByteArray(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name)) ==
                "Tessarune" &&
            geometry->width >= 920 && geometry->height >= 600) {
            ++found;
        }
        free(name);
        free(geometry);
        found += settingsWindowsOnServer(c, children[i], netName);
    }
    free(tree);
    return found;
}

using live::key;

bool storedStarterItem(MenuStore& store, const QString& title) {
    const std::optional<Menu> menu = live::storedMainMenu(store);
    return menu && std::any_of(menu->items.begin(), menu->items.end(), [&](const MenuItem& item) { return item.title == title; });
}

// The resident kilobytes of a process's mappings of files whose path contains `part`.
qint64 residentKb(qint64 pid, const QByteArray& part) {
    QFile smaps(u"/proc/%1/smaps"_s.arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return -1;
    }
    qint64 total = 0;
    bool counted = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.endsWith(':')) { // "Rss:   12 kB" and the like, of the mapping above
            if (counted && first == "Rss:") {
                total += line.mid(4).simplified().split(' ').value(0).toLongLong();
            }
        } else if (!first.isEmpty()) { // "start-end perms offset dev inode path"
            counted = line.contains(part);
        }
    }
    return total;
}

// A listening socket that stands for a session bus and only counts who connects to it.
class CountingBusSocket {
public:
    explicit CountingBusSocket(const QString& path) : m_path(QFile::encodeName(path)) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
        m_listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::listen(m_fd, 8) == 0;
    }
    ~CountingBusSocket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        ::unlink(m_path.constData());
    }
    bool listening() const { return m_listening; }
    QString address() const { return u"unix:path="_s + QFile::decodeName(m_path); }
    // Connections made so far (each is taken and closed).
    int connections() {
        for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(fd);
            ++m_connections;
        }
        return m_connections;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_listening = false;
    int m_connections = 0;
};

} // namespace settings_lifetime_e2e

using namespace settings_lifetime_e2e;

// A later launch only asks the running copy over its socket: it needs no display of its own and
// never connects to the session bus (nor makes the application object a bus connection needs).
TEST(SettingsLifetimeEndToEnd, ASecondLaunchOnlyAsksOverTheSocket) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::ProgramUnderTest& program = *started.program;
    CountingBusSocket bus(test::TemporaryXdgFolders::root() + u"/counting-bus"_s);
    ASSERT_TRUE(bus.listening());

    QProcessEnvironment environment = started.bus.environment();
    environment.remove(u"DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(live::ProgramUnderTest::executable(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(program.waitForLog(u"Reopen requested by another launch"_s)) << qPrintable(program.log());
    EXPECT_EQ(bus.connections(), 0) << "the second launch connected to the session bus";
}

// Closed as the window manager closes it, the Settings window leaves the screen, the widget code it
// ran is handed back and the program runs on; a new window opened by the next launch works: a real
// click deletes an item and the store file no longer holds it.
TEST(SettingsLifetimeEndToEnd, SettingsClosedOpensAgainAndItsEditsAreStored) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::finished));
    live::ProgramUnderTest& program = *started.program;
    live::AccessibilityBus& bus = started.bus;

    live::LiveInput input;
    xcb_connection_t* c = input.client().xcb();
    const xcb_atom_t netName = input.client().atom("_NET_WM_NAME");
    const auto settingsWindows = [&] { return settingsWindowsOnServer(c, input.client().root(), netName); };
    ASSERT_NO_FATAL_FAILURE(started.openSettingsOnceStored([](MenuStore& store) { return storedStarterItem(store, u"コピー"_s); }));
    QString output;
    ASSERT_EQ(bus.locate(u"Tessarune"_s, {u"コピー"_s}, output).size(), 1) << qPrintable(output);
    ASSERT_EQ(settingsWindows(), 1);

    const qint64 pid = program.process().processId();
    const qint64 widgetCodeOpen = residentKb(pid, "/libQt6Widgets.so");
    ASSERT_GT(widgetCodeOpen, 0);

    // Alt+F4: the window manager asks the window to close, as its close button does.
    input.chord({key(macOption), key(macF4)});
    EXPECT_TRUE(live::waitUntil([&] { return settingsWindows() == 0; })) << "the closed window is gone";
    ASSERT_TRUE(program.running()) << qPrintable(program.log());
    EXPECT_TRUE(live::waitUntil([&] { return residentKb(pid, "/libQt6Widgets.so") < widgetCodeOpen / 2; }))
        << "the widget code the window ran is handed back: " << residentKb(pid, "/libQt6Widgets.so") << " of "
        << widgetCodeOpen << " kB still mapped";

    ASSERT_TRUE(program.launchAgain()) << qPrintable(program.log());
    const QMap<QString, QRect> found = bus.locate(u"Tessarune"_s, {u"コピー"_s}, output);
    ASSERT_EQ(found.size(), 1) << qPrintable(output);
    EXPECT_EQ(settingsWindows(), 1);
    const QRect row = found.first();
    const int crossSide = int(ItemRow::trailingBox);
    const QPoint cross(row.right() + 1 - int(ItemRow::paddingX) - crossSide / 2, row.center().y());
    const QImage before = live::stillScreen(row);
    input.click(row.center()); // selects the item; hovered, its row shows the delete cross
    ASSERT_TRUE(live::waitUntilRedrawn(row, before)) << "the row shows it is selected";
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/settings-lifetime-reopened.png"_s);
    input.click(cross);

    EXPECT_TRUE(live::waitUntil([&] { return !program.running() || !storedStarterItem(started.menus(), u"コピー"_s); }))
        << "the deletion in the reopened window was saved";
    EXPECT_TRUE(program.running()) << qPrintable(program.log());
}
