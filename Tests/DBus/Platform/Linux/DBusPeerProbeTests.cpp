#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessarune;
using Greeting = DBusPeerProbe::Greeting;

namespace {

// A socket that takes one connection and plays a daemon's part by a script: each time it hears from
// the client it says its next turn, piece by piece, each piece read by the client before the next is
// sent. Once its turns are said it is silent, or, `floods`, sends bytes without a line end for as
// long as the client listens.
class ScriptedPeer {
public:
    using Turn = std::vector<QByteArray>;

    explicit ScriptedPeer(std::vector<Turn> turns = {}, bool floods = false)
        : m_turns(std::move(turns)), m_floods(floods) {
        const QByteArray path = QFile::encodeName(m_folder.filePath(QStringLiteral("peer")));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 4) == 0) {
            m_address = QStringLiteral("unix:path=") + QString::fromUtf8(path) + QStringLiteral(",guid=0123");
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer() {
        m_ending = true;
        m_thread.join();
        ::close(m_listener);
    }

    const QString& address() const { return m_address; }
    bool heardFrom() const { return m_heard; }
    // Hangs up on the client: a probe that is still reading then ends.
    void end() { m_ending = true; }

private:
    void serve() {
        pollfd waiting{m_listener, POLLIN, 0};
        while (!m_ending && ::poll(&waiting, 1, 10) <= 0) {
        }
        if (m_ending) {
            return;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        char buffer[256];
        pollfd reading{client, POLLIN, 0};
        size_t turn = 0;
        while (!m_ending) {
            if (::poll(&reading, 1, 10) <= 0) {
                continue;
            }
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
                break; // the client went
            }
            m_heard = true;
            if (turn < m_turns.size()) {
                say(client, m_turns[turn++]);
            } else if (m_floods) {
                flood(client);
            }
        }
        ::close(client);
    }

    void say(int client, const Turn& pieces) {
        for (const QByteArray& piece : pieces) {
            ::send(client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            // The client has read the piece once none of it is queued any more.
            for (int queued = 1; !m_ending && ::ioctl(client, SIOCOUTQ, &queued) == 0 && queued > 0;) {
                std::this_thread::yield();
            }
        }
    }

    void flood(int client) {
        const QByteArray bytes(4096, 'x');
        pollfd writing{client, POLLOUT, 0};
        while (!m_ending) {
            if (::poll(&writing, 1, 10) > 0 &&
                ::send(client, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN) {
                return; // the client went
            }
        }
    }

    QTemporaryDir m_folder;
    std::vector<Turn> m_turns;
    bool m_floods;
    int m_listener = -1;
    QString m_address;
    std::thread m_thread;
    std::atomic<bool> m_ending = false, m_heard = false;
};

// A daemon's reply to the call of `replySerial`, with one string as its body when `value` is set.
QByteArray replyMessage(quint32 replySerial, const std::optional<QByteArray>& value) {
    QByteArray message("l\x02\x01\x01", 4);
    const auto align = [&message](qsizetype to) {
        while (message.size() % to != 0) {
            message.append('\0');
        }
    };
    const auto word = [&message](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        message.append(bytes, 4);
    };
    QByteArray body;
    if (value) {
        char length[4];
        qToLittleEndian(quint32(value->size()), length);
        body = QByteArray(length, 4) + *value + '\0';
    }
    word(quint32(body.size()));
    word(7);
    const qsizetype fieldsLengthAt = message.size();
    word(0);
    const qsizetype fieldsStart = message.size();
    message.append("\x05\x01u\0", 4); // the serial replied to
    word(replySerial);
    align(8);
    message.append("\x07\x01s\0", 4); // the sender
    word(20);
    message.append("org.freedesktop.DBus", 21);
    if (value) {
        align(8);
        message.append("\x08\x01g\0", 4); // the body's signature
        message.append("\x01s\0", 3);
    }
    qToLittleEndian(quint32(message.size() - fieldsStart), message.data() + fieldsLengthAt);
    align(8);
    return message + body;
}

const QByteArray authenticated = QByteArrayLiteral("OK 0123456789abcdef0123456789abcdef\r\n");
const QByteArray helloReply = replyMessage(1, QByteArrayLiteral(":1.7"));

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
// a line longer than any daemon's is given up on by the deadline; a socket nobody listens on fails
// at once.
TEST(DBusPeerProbe, OnlyAPeerThatAnswersHelloHasAnswered) {
    using Turn = ScriptedPeer::Turn;
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        bool floods;
        Greeting greeting;
    };
    const Case cases[] = {
        {"silent", {}, false, Greeting::silent},
        {"authenticates only", {{authenticated}}, false, Greeting::silent},
        {"refuses", {{QByteArrayLiteral("REJECTED EXTERNAL\r\n")}}, false, Greeting::silent},
        {"refuses, then authenticates", {{QByteArrayLiteral("REJECTED EXTERNAL\r\n")}, {authenticated}}, false,
         Greeting::silent},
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
        const std::optional<Greeting> greeting = probed(peer, [&] { return DBusPeerProbe::greet(peer.address(), deadline); });
        ASSERT_TRUE(greeting.has_value()) << "the probe was still busy long after its deadline";
        EXPECT_EQ(*greeting, c.greeting);
        EXPECT_TRUE(peer.heardFrom()) << "the probe reached the peer";
    }
    EXPECT_EQ(DBusPeerProbe::greet(QStringLiteral("unix:path=/nonexistent/bus"), QDeadlineTimer(std::chrono::minutes(1))),
              Greeting::unreachable);
    EXPECT_EQ(DBusPeerProbe::greet(QStringLiteral("tcp:host=localhost,port=4000"), QDeadlineTimer(std::chrono::minutes(1))),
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

TEST(DBusPeerProbe, FindsTheSocketOfAnAddress) {
    struct Case {
        QString address;
        std::optional<QByteArray> socket;
    };
    const Case cases[] = {
        {QStringLiteral("unix:path=/run/user/1000/at-spi/bus_0,guid=abc"), QByteArrayLiteral("/run/user/1000/at-spi/bus_0")},
        {QStringLiteral("unix:abstract=/tmp/dbus-XYZ,guid=abc"), QByteArray("\0/tmp/dbus-XYZ", 14)},
        {QStringLiteral("unix:guid=abc,path=/tmp/a%2cb%20c"), QByteArrayLiteral("/tmp/a,b c")},
        {QStringLiteral("tcp:host=localhost,port=4000;unix:path=/tmp/second"), QByteArrayLiteral("/tmp/second")},
        {QStringLiteral("tcp:host=localhost,port=4000"), std::nullopt},
        {QStringLiteral("unix:path=/tmp/broken%2"), std::nullopt},
        {QStringLiteral("unix:path=/tmp/nul%00"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DBusPeerProbe::socketName(c.address), c.socket) << qPrintable(c.address);
    }
}
