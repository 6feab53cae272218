#include "Platform/Linux/DBusPeerProbe.hpp"
#include "DBus/ScriptedBusPeer.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace tessarune;
using namespace tessarune::test;
using namespace Qt::StringLiterals;
using Greeting = DBusPeerProbe::Greeting;

namespace {

// Runs `probe` aside and answers what it says, or none when it is still busy long after its own
// deadline has passed; `peer` then hangs up, which ends any read.
template <class Probe>
auto probed(ScriptedPeer& peer, Probe probe) -> std::optional<decltype(probe())> {
    std::future<decltype(probe())> probing = std::async(std::launch::async, probe);
    if (probing.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        peer.end();
        probing.wait();
        return std::nullopt;
    }
    return probing.get();
}

} // namespace

// The session's own bus daemon (the test runs on one of its own) answers the greeting and Hello.
TEST(DBusPeerProbe, ABusDaemonAnswers) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty());
    EXPECT_EQ(DBusPeerProbe::greet(address, QDeadlineTimer(std::chrono::minutes(1))), Greeting::answered);
    EXPECT_TRUE(DBusPeerProbe::answers(address, QDeadlineTimer(std::chrono::minutes(1))));
}

// Only a peer that authenticates this user and answers Hello has answered, however its answers are
// cut into pieces. One that never speaks, refuses the user, floods bytes without a line end or says
// a line longer than any daemon's is given up on by the deadline (one that refused is told apart:
// it is there); a socket nobody listens on fails at once.
TEST(DBusPeerProbe, OnlyAPeerThatAnswersHelloHasAnswered) {
    using Turn = ScriptedPeer::Turn;
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        bool floods;
        Greeting greeting;
        bool refused = false;
    };
    const Case cases[] = {
        {"silent", {}, false, Greeting::silent},
        {"authenticates only", {{authenticated}}, false, Greeting::silent},
        {"refuses", {{QByteArrayLiteral("REJECTED EXTERNAL\r\n")}}, false, Greeting::silent, true},
        {"refuses, then authenticates", {{QByteArrayLiteral("REJECTED EXTERNAL\r\n")}, {authenticated}}, false,
         Greeting::silent, true},
        {"streams without a line end", {}, true, Greeting::silent},
        {"says too long a line", {{QByteArray(5000, 'O') + "\r\n"}}, false, Greeting::silent},
        {"answers at once", {{authenticated}, {helloReply}}, false, Greeting::answered},
        {"answers in pieces",
         {{authenticated.chopped(1), QByteArrayLiteral("\n")}, {helloReply.left(10), helloReply.mid(10, 20), helloReply.mid(30)}},
         false,
         Greeting::answered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.turns, c.floods);
        ASSERT_FALSE(peer.address().isEmpty());
        // A peer that answers is waited for as long as a loaded machine needs; one that does not, briefly.
        const bool answering = c.greeting == Greeting::answered;
        const QDeadlineTimer deadline = answering ? QDeadlineTimer(std::chrono::minutes(1)) : QDeadlineTimer(300);
        const std::optional<DBusPeerProbe::Reached> reached =
            probed(peer, [&] { return DBusPeerProbe::reach(peer.address(), deadline); });
        ASSERT_TRUE(reached.has_value()) << "the probe was still busy long after its deadline";
        EXPECT_EQ(reached->greeting, c.greeting);
        EXPECT_EQ(reached->refused, c.refused);
        EXPECT_TRUE(peer.heardFrom()) << "the probe reached the peer";
    }
    EXPECT_EQ(DBusPeerProbe::greet(QStringLiteral("unix:path=/nonexistent/bus"), QDeadlineTimer(std::chrono::minutes(1))),
              Greeting::unreachable);
    // A loopback port bound here and never listened on: nothing else on the machine can answer there.
    const int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeIt = qScopeGuard([&] { ::close(closed); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(closed, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(DBusPeerProbe::greet(u"tcp:host=127.0.0.1,port=%1"_s.arg(ntohs(address.sin_port)),
                                   QDeadlineTimer(std::chrono::minutes(1))),
              Greeting::unreachable);
}

// A stop asked for while the probe waits ends it long before its deadline, whether the peer is
// silent or floods.
TEST(DBusPeerProbe, AStopEndsTheWait) {
    for (const bool floods : {false, true}) {
        SCOPED_TRACE(floods ? "floods" : "silent");
        ScriptedPeer peer({}, floods);
        std::stop_source stop;
        const QDeadlineTimer deadline(std::chrono::minutes(2));
        const std::optional<bool> answered = probed(peer, [&] {
            std::thread stopper([&] {
                while (!peer.heardFrom()) {
                    std::this_thread::yield();
                }
                stop.request_stop();
            });
            const bool said = DBusPeerProbe::answers(peer.address(), deadline, stop.get_token());
            stopper.join();
            return said;
        });
        ASSERT_TRUE(answered.has_value()) << "the stop did not end the wait";
        EXPECT_FALSE(*answered);
        EXPECT_FALSE(deadline.hasExpired()) << "the wait ended by the stop, not by the deadline";
    }
}

// A call's string reply, an error reply (a service that is not running is not started for it), and
// a daemon or a service that stays silent.
TEST(DBusPeerProbe, ACallAnswersItsStringOrSaysWhyNot) {
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(session.isEmpty());
    const QDeadlineTimer generous(std::chrono::minutes(1));
    const DBusPeerProbe::MethodCall getId{QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("/org/freedesktop/DBus"),
                                          QByteArrayLiteral("org.freedesktop.DBus"), QByteArrayLiteral("GetId")};
    const QDBusReply<QString> busId = QDBusConnection::sessionBus().interface()->call(QStringLiteral("GetId"));
    ASSERT_TRUE(busId.isValid());
    const DBusPeerProbe::CallAnswer id = DBusPeerProbe::callForString(session, getId, generous);
    EXPECT_EQ(id.bus, Greeting::answered);
    EXPECT_TRUE(id.replied);
    EXPECT_EQ(id.value, busId.value());

    const DBusPeerProbe::MethodCall getAddress{QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("/org/a11y/bus"),
                                               QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("GetAddress")};
    const DBusPeerProbe::CallAnswer absent = DBusPeerProbe::callForString(session, getAddress, generous);
    EXPECT_EQ(absent.bus, Greeting::answered);
    EXPECT_TRUE(absent.replied);
    EXPECT_EQ(absent.value, std::nullopt);
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        << "the call started the service";

    struct Case {
        const char* name;
        std::vector<ScriptedPeer::Turn> turns;
        Greeting bus;
        bool replied;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"a silent daemon", {}, Greeting::silent, false, std::nullopt},
        {"a service that never replies", {{authenticated}, {helloReply}}, Greeting::answered, false, std::nullopt},
        {"a reply in pieces",
         {{authenticated}, {helloReply.left(12), helloReply.mid(12) + replyMessage(2, QByteArrayLiteral("unix:path=/x"))}},
         Greeting::answered,
         true,
         QStringLiteral("unix:path=/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.turns);
        const QDeadlineTimer deadline = c.replied ? generous : QDeadlineTimer(300);
        const std::optional<DBusPeerProbe::CallAnswer> answer =
            probed(peer, [&] { return DBusPeerProbe::callForString(peer.address(), getAddress, deadline); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->bus, c.bus);
        EXPECT_EQ(answer->replied, c.replied);
        EXPECT_EQ(answer->value, c.value);
    }
}

// The entries of an address as the bus library tries them, each named as the socket it connects to:
// those that fail at once (a transport it does not have, a key only a server takes, a malformed
// value) are left out, an address it refuses as a whole has none, and an entry that runs a command or
// looks a name up first is not tried.
TEST(DBusPeerProbe, ListsTheEntriesAClientTries) {
    using Attempts = std::vector<std::pair<QString, bool>>;
    struct Case {
        QString address;
        Attempts attempts;
    };
    const Case cases[] = {
        {u"unix:path=/run/user/1000/at-spi/bus_0,guid=abc"_s, {{u"unix:path=/run/user/1000/at-spi/bus_0"_s, true}}},
        {u"unix:abstract=/tmp/dbus-XYZ,guid=abc"_s, {{u"unix:abstract=/tmp/dbus-XYZ"_s, true}}},
        {u"unix:guid=abc,path=/tmp/a%2cb%20c"_s, {{u"unix:path=/tmp/a%2cb%20c"_s, true}}},
        {u"unix:path=/tmp/cut%00off"_s, {{u"unix:path=/tmp/cut"_s, true}}},
        {u"unix:tmpdir=/tmp;unix:path=/tmp/second"_s, {{u"unix:path=/tmp/second"_s, true}}},
        {u"unix:path=/a,abstract=b;unix:runtime=yes;foo:bar=baz;unix:path=/tmp/third"_s, {{u"unix:path=/tmp/third"_s, true}}},
        {u"tcp:host=127.0.0.1,port=4000"_s, {{u"tcp:host=127.0.0.1,port=4000,family=ipv4"_s, true}}},
        {u"tcp:port=4000"_s,
         {{u"tcp:host=::1,port=4000,family=ipv6"_s, true}, {u"tcp:host=127.0.0.1,port=4000,family=ipv4"_s, true}}},
        {u"tcp:host=localhost,port=4000,family=ipv4"_s, {{u"tcp:host=127.0.0.1,port=4000,family=ipv4"_s, true}}},
        {u"tcp:host=127.0.0.1"_s, {}},
        {u"tcp:host=bus.example,port=4000;unix:path=/tmp/after"_s,
         {{u"tcp:host=bus.example,port=4000"_s, false}, {u"unix:path=/tmp/after"_s, true}}},
        {u"unixexec:path=/bin/true;unix:path=/tmp/after"_s,
         {{u"unixexec:path=/bin/true"_s, false}, {u"unix:path=/tmp/after"_s, true}}},
        {u"unixexec:argv0=x;autolaunch:"_s, {{u"autolaunch:"_s, false}}},
        {u"unix:path=/tmp/broken%2"_s, {}},
        {u"unix:path=/tmp/a b;unix:path=/tmp/c"_s, {}},
        {u"unix:path=/tmp/a;;unix:path=/tmp/c"_s, {}},
        {u"unix:path=/tmp/"_s + QString(100, u'x'), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        Attempts attempts;
        for (const DBusPeerProbe::Attempt& attempt : DBusPeerProbe::attempts(c.address)) {
            attempts.emplace_back(attempt.entry, attempt.tried);
        }
        EXPECT_EQ(attempts, c.attempts) << qPrintable(c.address);
    }
}

// A client lands on the first entry that takes its connection, whatever fails before it: there the
// greeting is judged, and that entry is named. An entry that would run a command is never run.
TEST(DBusPeerProbe, ReachesTheEntryAClientWouldLandOn) {
    const QString session = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(session.isEmpty());
    ScriptedPeer silent;
    const QString silentEntry = DBusPeerProbe::attempts(silent.address()).at(0).entry;
    // A port that takes connections and never speaks, and one nothing listens on.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto closeBoth = qScopeGuard([&] {
        ::close(listener);
        ::close(closed);
    });
    const auto bound = [](int fd) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    };
    const int silentPort = bound(listener), closedPort = bound(closed);
    ASSERT_EQ(::listen(listener, 4), 0);
    QTemporaryDir folder;
    const QString marker = folder.filePath(u"ran"_s);

    struct Case {
        QString address;
        Greeting greeting;
        QString entry;
    };
    const QString silentTcp = u"tcp:host=127.0.0.1,port=%1,family=ipv4"_s.arg(silentPort);
    const Case cases[] = {
        {u"unix:path=/nonexistent/bus;"_s + silent.address(), Greeting::silent, silentEntry},
        {u"unix:tmpdir=/tmp;"_s + silent.address(), Greeting::silent, silentEntry},
        {u"tcp:host=127.0.0.1,port=%1"_s.arg(silentPort), Greeting::silent, silentTcp},
        {u"tcp:host=127.0.0.1,port=%1;"_s.arg(closedPort) + silent.address(), Greeting::silent, silentEntry},
        {u"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20"_s + marker + u";"_s + session, Greeting::unchecked,
         u"unixexec:path=/bin/sh,argv1=-c,argv2=touch%20"_s + marker},
        {u"unix:path=/nonexistent/bus;"_s + session, Greeting::answered, DBusPeerProbe::attempts(session).at(0).entry},
        {u"unix:path=/nonexistent/bus;unix:abstract=nonexistent-bus"_s, Greeting::unreachable, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.address));
        const bool answering = c.greeting == Greeting::answered;
        const DBusPeerProbe::Reached reached =
            DBusPeerProbe::reach(c.address, answering ? QDeadlineTimer(std::chrono::minutes(1)) : QDeadlineTimer(300));
        EXPECT_EQ(reached.greeting, c.greeting);
        EXPECT_EQ(reached.entry, c.entry);
        EXPECT_FALSE(reached.refused) << "none of these said anything but OK";
    }
    EXPECT_FALSE(QFile::exists(marker)) << "the command was run";
}
