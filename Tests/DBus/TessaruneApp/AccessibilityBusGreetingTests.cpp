#include "TessaruneApp/AccessibilityBusGreeting.hpp"

#include "DBus/BusServiceDouble.hpp"
#include "DBus/ScriptedBusPeer.hpp"
#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

#include <future>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>

#include <csignal>

using namespace tessarune;
using namespace tessarune::test;

namespace {

using namespace Qt::StringLiterals;

// The buses of one case: each one plays its part when it is named.
enum class Bus {
    none,         // not set
    answering,    // a daemon that answers (the test's own session bus)
    silent,       // takes the connection and never speaks, as a stopped daemon
    helloOnly,    // a daemon that answers Hello and never the call made after it: a stopped launcher, a hung registry
    gone,         // nothing listens there
    behindAGone,  // a silent one named after an entry where nothing listens
    behindATmpdir, // a silent one named after "unix:tmpdir=", which only a server takes
    behindACommand, // the answering one named after a command to run
};

// A bus daemon of the test's own whose registry the bus starts by running `registry` (a shell
// command line) when it is asked for while not running, as the desktop's accessibility bus does.
class BusWithRegistryToStart {
public:
    explicit BusWithRegistryToStart(const QString& registry) {
        QDir(m_folder.path()).mkpath(u"services"_s);
        QFile service(m_folder.filePath(u"services/org.a11y.atspi.Registry.service"_s));
        QFile config(m_folder.filePath(u"bus.conf"_s));
        if (!service.open(QIODevice::WriteOnly) || !config.open(QIODevice::WriteOnly)) {
            return;
        }
        service.write("[D-BUS Service]\nName=org.a11y.atspi.Registry\nExec=/bin/sh -c \"echo $$ > " +
                      QFile::encodeName(pidFile()) + "; " + registry.toUtf8() + "\"\n");
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n<type>session</type>\n"
                     "<listen>unix:dir=" + QFile::encodeName(m_folder.path()) + "</listen>\n"
                     "<servicedir>" + QFile::encodeName(m_folder.filePath(u"services"_s)) + "</servicedir>\n"
                     "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                     "</busconfig>\n");
        service.close();
        config.close();
        m_daemon.start(u"dbus-daemon"_s, {u"--config-file="_s + config.fileName(), u"--nofork"_s, u"--print-address=1"_s});
        const auto saidOrEnded = [&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; };
        if (m_daemon.waitForStarted(-1) && spinUntil(saidOrEnded)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~BusWithRegistryToStart() {
        // What the bus started outlives it: a registry still hanging is ended by the number it wrote,
        // once its command line shows it is still that one.
        QFile pid(pidFile());
        if (pid.open(QIODevice::ReadOnly)) {
            const pid_t number = pid_t(pid.readAll().trimmed().toInt());
            QFile commandLine(u"/proc/%1/cmdline"_s.arg(number));
            const QByteArray hangs(hangingCommand, sizeof hangingCommand - 1);
            if (number > 0 && commandLine.open(QIODevice::ReadOnly) && commandLine.readAll() == hangs) {
                ::kill(number, SIGKILL);
            }
        }
        m_daemon.kill();
        m_daemon.waitForFinished(-1);
    }
    BusWithRegistryToStart(const BusWithRegistryToStart&) = delete;
    BusWithRegistryToStart& operator=(const BusWithRegistryToStart&) = delete;

    // A registry that hangs as it starts, as its command line reads.
    static constexpr char hangingCommand[] = "sleep\0" "600\0";
    static QString hanging() { return u"exec sleep 600"_s; }

    const QString& address() const { return m_address; }
    // Whether the bus has run the registry's command.
    bool started() const { return QFile::exists(pidFile()); }

private:
    QString pidFile() const { return m_folder.filePath(u"registry.pid"_s); }

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

} // namespace

// Each bus the toolkit's bridge would join is greeted as the bridge would find it: the environment's
// alone when it is set; otherwise the one the launcher hands out (asked only while it runs) and the
// display's. A bus that takes the connection and never answers, whichever entry of its address it is,
// a registry, a launcher or a session bus that never answers, hold the bridge; an entry that would run
// a command is never run and holds it too. The environment's bus that answers is handed over as the
// entry that answered, one that is not there as an address that fails at once; elsewhere a bus that
// is not there at all holds nothing.
TEST(AccessibilityBusGreeting, ABusTheBridgeWouldWaitOnIsNamed) {
    struct Case {
        const char* name;
        Bus environment;
        Bus session;
        Bus launcherHandsOut; // none: no launcher runs
        Bus display;
        std::optional<QString> heldBy; // with "%1" for the entry reached, "%2" for the session's address
        std::optional<QString> handOver; // "answering": the session's entry
    };
    const QString nowhere = u"unix:path=/dev/null/accessibility-bus"_s;
    const Case cases[] = {
        {"no launcher, no display", Bus::none, Bus::answering, Bus::none, Bus::none, std::nullopt, std::nullopt},
        {"the launcher's bus answers", Bus::none, Bus::answering, Bus::answering, Bus::none, std::nullopt, std::nullopt},
        {"the launcher's bus is silent", Bus::none, Bus::answering, Bus::silent, Bus::none,
         u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the launcher's bus is silent behind an entry that fails", Bus::none, Bus::answering, Bus::behindATmpdir, Bus::none,
         u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the launcher's bus has a hung registry", Bus::none, Bus::answering, Bus::helloOnly, Bus::none,
         u"the accessibility registry on the bus at %1 did not answer"_s, std::nullopt},
        {"the launcher does not answer", Bus::none, Bus::helloOnly, Bus::none, Bus::none,
         u"the accessibility bus's launcher on the session bus did not answer"_s, std::nullopt},
        {"the session bus is silent", Bus::none, Bus::silent, Bus::none, Bus::none, u"the session bus at %2 did not answer"_s,
         std::nullopt},
        {"the session bus is not there", Bus::none, Bus::gone, Bus::none, Bus::none, std::nullopt, std::nullopt},
        {"the display names a silent bus", Bus::none, Bus::answering, Bus::none, Bus::silent,
         u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the display names a silent bus behind one that is gone", Bus::none, Bus::answering, Bus::none, Bus::behindAGone,
         u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the display names a command", Bus::none, Bus::answering, Bus::none, Bus::behindACommand,
         u"the accessibility bus address %3 names first %1, which a client would run or look up before connecting"_s,
         std::nullopt},
        {"the display's bus answers", Bus::none, Bus::answering, Bus::none, Bus::answering, std::nullopt, std::nullopt},
        {"the display names a bus that is gone", Bus::none, Bus::answering, Bus::answering, Bus::gone, std::nullopt,
         std::nullopt},
        {"the environment names a silent bus", Bus::silent, Bus::answering, Bus::answering, Bus::none,
         u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the environment names a silent bus behind one that is gone", Bus::behindAGone, Bus::answering, Bus::none,
         Bus::none, u"the accessibility bus at %1 did not answer"_s, std::nullopt},
        {"the environment's registry is hung", Bus::helloOnly, Bus::answering, Bus::none, Bus::none,
         u"the accessibility registry on the bus at %1 did not answer"_s, std::nullopt},
        {"the environment's bus answers: handed over, nothing else is asked", Bus::answering, Bus::silent, Bus::none,
         Bus::silent, std::nullopt, u"answering"_s},
        {"the environment's bus is not there: the bridge fails at once", Bus::gone, Bus::answering, Bus::none, Bus::none,
         std::nullopt, nowhere},
    };
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(session.isEmpty());
    const QString sessionEntry = DBusPeerProbe::attempts(session).at(0).entry;
    QTemporaryDir folder;
    const QString marker = folder.filePath(u"ran"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScriptedPeer>> peers;
        QString reachedEntry, heldAddress;
        const auto address = [&](Bus bus) -> QString {
            const auto silentPeer = [&] {
                peers.push_back(std::make_unique<ScriptedPeer>());
                reachedEntry = DBusPeerProbe::attempts(peers.back()->address()).at(0).entry;
                return peers.back()->address();
            };
            switch (bus) {
            case Bus::none:
                return {};
            case Bus::answering:
                return session;
            case Bus::gone:
                return u"unix:path=/nonexistent/bus"_s;
            case Bus::silent:
                return silentPeer();
            case Bus::behindAGone:
                return u"unix:path=/nonexistent/bus;"_s + silentPeer();
            case Bus::behindATmpdir:
                return u"unix:tmpdir=/tmp;"_s + silentPeer();
            case Bus::behindACommand:
                reachedEntry = u"unixexec:path=/bin/touch,argv1="_s + marker;
                heldAddress = reachedEntry + u";"_s + session;
                return heldAddress;
            case Bus::helloOnly:
                peers.push_back(std::make_unique<ScriptedPeer>(std::vector<ScriptedPeer::Turn>{{authenticated}, {helloReply}}));
                reachedEntry = DBusPeerProbe::attempts(peers.back()->address()).at(0).entry;
                return peers.back()->address();
            }
            return {};
        };
        std::unique_ptr<BusServiceDouble> launcher;
        if (c.launcherHandsOut != Bus::none) {
            launcher = std::make_unique<BusServiceDouble>(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"));
            launcher->answer(QStringLiteral("GetAddress"), {address(c.launcherHandsOut)});
            ASSERT_TRUE(launcher->start());
        }
        const AccessibilityBusGreeting::Addresses addresses{address(c.environment), address(c.session), address(c.display)};
        // A bus that answers is waited for as long as a loaded machine needs; one that does not, briefly.
        const std::chrono::milliseconds bound(c.heldBy ? 500 : 60000);
        std::future<AccessibilityBusGreeting::Verdict> greeting =
            std::async(std::launch::async, [&] { return AccessibilityBusGreeting::greet(addresses, bound); });
        ASSERT_TRUE(spinUntil([&] { return greeting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const AccessibilityBusGreeting::Verdict verdict = greeting.get();
        if (c.heldBy) {
            ASSERT_TRUE(verdict.unanswered.has_value());
            QString expected = *c.heldBy;
            expected.replace(u"%1"_s, reachedEntry).replace(u"%2"_s, addresses.session).replace(u"%3"_s, heldAddress);
            EXPECT_TRUE(verdict.unanswered->startsWith(expected)) << qPrintable(*verdict.unanswered);
        } else {
            EXPECT_EQ(verdict.unanswered, std::nullopt) << qPrintable(verdict.unanswered.value_or(QString()));
        }
        EXPECT_EQ(verdict.handOver, c.handOver == u"answering"_s ? std::optional(sessionEntry) : c.handOver);
    }
    EXPECT_FALSE(QFile::exists(marker)) << "the greeting ran a command";
}

// Each bus has a bound of its own: a session bus and a launcher that answer slowly, within the bound,
// leave the whole of it to the bus the launcher hands out, which answers slowly too.
TEST(AccessibilityBusGreeting, EachBusHasABoundOfItsOwn) {
    const std::chrono::milliseconds pause(600), bound(2000);
    ScriptedPeer accessibility({{authenticated}, {helloReply + replyMessage(2, std::nullopt)}}, false, pause);
    ScriptedPeer session({{authenticated}, {helloReply + replyMessage(2, accessibility.address().toUtf8())}}, false, pause);
    std::future<AccessibilityBusGreeting::Verdict> greeting = std::async(std::launch::async, [&] {
        return AccessibilityBusGreeting::greet({QString(), session.address(), QString()}, bound);
    });
    ASSERT_TRUE(spinUntil([&] { return greeting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const AccessibilityBusGreeting::Verdict verdict = greeting.get();
    EXPECT_EQ(verdict.unanswered, std::nullopt) << qPrintable(verdict.unanswered.value_or(QString()));
    EXPECT_TRUE(accessibility.heardFrom());
}

// Without the environment's address the bus library joins the session bus at the runtime folder's
// socket: the greeting asks that bus too, at that socket's address written as the library reads it.
TEST(AccessibilityBusGreeting, TheSessionBusIsTheOneTheLibraryJoins) {
    QTemporaryDir runtime(QDir::tempPath() + u"/run time,%1 XXXXXX"_s);
    ASSERT_TRUE(runtime.isValid());
    const QString socketPath = runtime.filePath(u"bus"_s);
    QFile socketFile(socketPath);
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly)); // only its being there is looked at
    socketFile.close();
    const QByteArray sessionBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] {
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBefore);
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    });
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    const QString session = AccessibilityBusGreeting::ofThisProcess().session;
    ASSERT_EQ(DBusPeerProbe::attempts(session).size(), 1u) << qPrintable(session);
    EXPECT_EQ(DBusPeerProbe::attempts(session).front().entry, session);
    EXPECT_FALSE(session.contains(u' ') || session.mid(5).contains(u',')) << qPrintable(session);
}

// The bridge's call to a registry that is not running has the bus start it and waits for that: the
// greeting's call does the same, within its bound. A registry that does not come up in time (it
// hangs as it starts) holds the bridge; one whose start fails at once holds nothing, since the bridge
// is told so at once too.
TEST(AccessibilityBusGreeting, TheRegistryIsStartedAsTheBridgeWouldStartIt) {
    const struct {
        const char* name;
        const char* registry;
        bool holds;
    } cases[] = {
        {"the registry hangs as it starts", nullptr, true},
        {"the registry's start fails at once", "exit 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BusWithRegistryToStart bus(c.registry != nullptr ? QString::fromUtf8(c.registry) : BusWithRegistryToStart::hanging());
        ASSERT_FALSE(bus.address().isEmpty()) << "no bus daemon could be started";
        // One that holds is given a short bound; one that does not, as long as a loaded machine needs.
        const std::chrono::milliseconds bound(c.holds ? 500 : 60000);
        std::future<AccessibilityBusGreeting::Verdict> greeting = std::async(std::launch::async, [&] {
            return AccessibilityBusGreeting::greet({QString(), QString(), bus.address()}, bound);
        });
        ASSERT_TRUE(spinUntil([&] { return greeting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const AccessibilityBusGreeting::Verdict verdict = greeting.get();
        EXPECT_TRUE(bus.started()) << "the greeting never had the registry started";
        if (c.holds) {
            ASSERT_TRUE(verdict.unanswered.has_value());
            EXPECT_TRUE(verdict.unanswered->startsWith(u"the accessibility registry on the bus at "_s))
                << qPrintable(*verdict.unanswered);
        } else {
            EXPECT_EQ(verdict.unanswered, std::nullopt) << qPrintable(verdict.unanswered.value_or(QString()));
        }
        EXPECT_EQ(verdict.handOver, std::nullopt);
    }
}
