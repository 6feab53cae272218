#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "TessaruneApp/AccessibilityBusGreeting.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace bus_greeting_live {

// A socket that takes connections and never speaks, as a stopped bus daemon does.
class SilentSocket {
public:
    explicit SilentSocket(bool tcp) {
        m_fd = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (tcp) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && ::listen(m_fd, 16) == 0) {
                m_address = u"tcp:host=127.0.0.1,port=%1"_s.arg(ntohs(address.sin_port));
            }
            return;
        }
        const QByteArray path = QFile::encodeName(m_folder.filePath(u"bus"_s));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 16) == 0) {
            m_address = u"unix:path="_s + QString::fromUtf8(path);
        }
    }
    ~SilentSocket() { ::close(m_fd); }
    const QString& address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    int m_fd = -1;
    QString m_address;
};

// The display's AT_SPI_BUS property, typed `type`, set for as long as this lives (taken away at the end).
class DisplayBusProperty {
public:
    explicit DisplayBusProperty(const QString& address, const QByteArray& type = QByteArrayLiteral("STRING")) {
        m_x = xcb_connect(nullptr, nullptr);
        m_atom = atom("AT_SPI_BUS");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        // STRING is Latin-1 on the display.
        const QByteArray value = type == "STRING" ? address.toLatin1() : address.toUtf8();
        xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_root, m_atom, atom(type), 8, uint32_t(value.size()),
                            value.constData());
        xcb_aux_sync();
    }
    ~DisplayBusProperty() { clear(); xcb_disconnect(m_x); }
    void clear() {
        xcb_delete_property(m_x, m_root, m_atom);
        xcb_aux_sync();
    }

private:
    xcb_atom_t atom(const QByteArray& name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); }
    xcb_connection_t* m_x = nullptr;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// The program gets ready, says `why` and that the toolkit's bridge stays off, once, and ends on SIGTERM
// by its own way out.
void expectReadyAndEndsOnSigterm(live::ProgramUnderTest& program, const QString& why) {
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    EXPECT_TRUE(program.log().contains(why)) << qPrintable(program.log());
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    EXPECT_TRUE(program.log().contains(u"Tessarune ended"_s)) << "the quit's steps ran\n" << qPrintable(program.log());
}

// The accessibility bus's registry, started and then stopped (the bus answers, the registry never);
// none when it cannot be.
std::optional<pid_t> stoppedRegistry(const live::AccessibilityBus& bus) {
    const QString address = bus.clientEnvironment().value(u"AT_SPI_BUS_ADDRESS"_s);
    const auto ask = [&](const QStringList& arguments) -> std::optional<QString> {
        QProcess sending;
        sending.setProcessEnvironment(bus.clientEnvironment());
        sending.start(u"dbus-send"_s, QStringList{u"--bus="_s + address, u"--print-reply=literal"_s} + arguments);
        if (!sending.waitForFinished(30000) || sending.exitCode() != 0) {
            return std::nullopt;
        }
        return QString::fromUtf8(sending.readAllStandardOutput()).simplified();
    };
    // Asked once, the bus starts it.
    if (!ask({u"--dest=org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/registry"_s, u"org.a11y.atspi.Registry.GetRegisteredEvents"_s})) {
        return std::nullopt;
    }
    const std::optional<QString> pid = ask({u"--dest=org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                            u"org.freedesktop.DBus.GetConnectionUnixProcessID"_s,
                                            u"string:org.a11y.atspi.Registry"_s});
    bool ok = false;
    const pid_t number = pid ? pid_t(pid->section(u' ', -1).toInt(&ok)) : 0;
    if (!ok || number <= 0 || ::kill(number, SIGSTOP) != 0) {
        return std::nullopt;
    }
    return number;
}

} // namespace bus_greeting_live

using namespace bus_greeting_live;

// An accessibility bus address whose entry the toolkit's bridge would land on takes the connection
// and never speaks, however the address names it (behind an entry that fails, behind "tmpdir=", by
// TCP, in the environment or on the display), or whose first entry would run a command: the program
// still gets ready, keeps the bridge off, never runs the command, and ends on SIGTERM by its quit.
TEST(BusGreetingLive, AnAddressTheBridgeWouldWaitOnHoldsNoStart) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    SilentSocket silent(false), silentTcp(true);
    ASSERT_FALSE(silent.address().isEmpty());
    ASSERT_FALSE(silentTcp.address().isEmpty());
    QTemporaryDir folder;
    const QString marker = folder.filePath(u"ran"_s);
    struct Case {
        const char* name;
        QString address;
        bool onTheDisplay;
        QByteArray displayType = QByteArrayLiteral("STRING");
    };
    const Case cases[] = {
        {"behind an entry that fails", u"unix:path=/nonexistent/bus;"_s + silent.address(), false},
        {"behind tmpdir", u"unix:tmpdir=/tmp;"_s + silent.address(), false},
        {"by TCP", silentTcp.address(), false},
        {"a command first",
         u"unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20"_s + marker + u"%3b%20exec%20sleep%20600;"_s +
             qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
         false},
        {"on the display, behind an entry that fails", u"unix:path=/nonexistent/bus;"_s + silent.address(), true},
        {"on the display, typed UTF8_STRING", silent.address(), true, QByteArrayLiteral("UTF8_STRING")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::optional<DisplayBusProperty> display;
        if (c.onTheDisplay) {
            environment.remove(u"AT_SPI_BUS_ADDRESS"_s);
            display.emplace(c.address, c.displayType);
        } else {
            environment.insert(u"AT_SPI_BUS_ADDRESS"_s, c.address);
        }
        live::ProgramUnderTest program(environment);
        if (display) {
            // Read once greeted: this process's own toolkit must never find it.
            EXPECT_TRUE(program.waitForLog(u"bridge stays off"_s)) << qPrintable(program.log());
            display.reset();
        }
        ASSERT_NO_FATAL_FAILURE(expectReadyAndEndsOnSigterm(program, u"the toolkit's accessibility bridge stays off"_s));
        EXPECT_EQ(program.log().count(u"the toolkit's accessibility bridge stays off"_s), 1) << qPrintable(program.log());
    }
    EXPECT_FALSE(QFile::exists(marker)) << "the address's command was run";
}

// The display's property is read whichever of the two string types it is set with, as the
// accessibility clients read it; any other type is no address.
TEST(BusGreetingLive, TheDisplaysAddressIsReadInEitherStringType) {
    const QString address = u"unix:path=/tmp/accessibility-bus-é"_s;
    const struct {
        QByteArray type;
        QString read;
    } cases[] = {
        {QByteArrayLiteral("STRING"), address},
        {QByteArrayLiteral("UTF8_STRING"), address},
        {QByteArrayLiteral("ATOM"), QString()},
    };
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    const auto disconnect = qScopeGuard([&] { xcb_disconnect(x); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.constData());
        const DisplayBusProperty display(address, c.type);
        EXPECT_EQ(AccessibilityBusGreeting::displayAddress(x).toStdString(), c.read.toStdString());
    }
    EXPECT_EQ(AccessibilityBusGreeting::displayAddress(x), QString()) << "the property is gone";
}

// The accessibility bus answers but its registry is stopped (the bridge would wait 25 s for each of
// two calls there): the program gets ready at once, says which registry did not answer, keeps the
// bridge off, and ends on SIGTERM.
TEST(BusGreetingLive, AHungRegistryHoldsNoStart) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready()) << "no session or accessibility bus could be started";
    const std::optional<pid_t> registry = stoppedRegistry(bus);
    ASSERT_TRUE(registry.has_value()) << "the accessibility registry could not be started and stopped";
    const auto resume = qScopeGuard([&] { ::kill(*registry, SIGCONT); });
    live::ProgramUnderTest program(bus.environment());
    ASSERT_NO_FATAL_FAILURE(expectReadyAndEndsOnSigterm(program, u"the accessibility registry on the bus at"_s));
}

// A session bus that takes the connection and never answers, by a socket file or by TCP: the program
// gets ready without it (said once), and ends on SIGTERM by its quit.
TEST(BusGreetingLive, ASilentSessionBusHoldsNoStart) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "by TCP" : "by a socket file");
        SilentSocket silent(tcp);
        ASSERT_FALSE(silent.address().isEmpty());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, silent.address());
        environment.remove(u"AT_SPI_BUS_ADDRESS"_s);
        live::ProgramUnderTest program(environment);
        ASSERT_NO_FATAL_FAILURE(
            expectReadyAndEndsOnSigterm(program, u"The session bus at "_s + silent.address() + u" did not answer"_s));
    }
}
