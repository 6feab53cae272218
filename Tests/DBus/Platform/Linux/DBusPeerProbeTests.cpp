#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Support/TestEnvironment.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessarune;

namespace {

// A socket that takes every connection and says `answer` (nothing when empty) to each once it has
// heard from it, then stays silent until the client goes.
class ScriptedPeer {
public:
    explicit ScriptedPeer(QByteArray answer) : m_answer(std::move(answer)) {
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
        while (!m_ending) {
            if (::poll(&reading, 1, 10) <= 0) {
                continue;
            }
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
                break; // the client went
            }
            if (!m_heard.exchange(true) && !m_answer.isEmpty()) {
                ::send(client, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
            }
        }
        ::close(client);
    }

    QTemporaryDir m_folder;
    QByteArray m_answer;
    int m_listener = -1;
    QString m_address;
    std::thread m_thread;
    std::atomic<bool> m_ending = false, m_heard = false;
};

} // namespace

// The session's own bus daemon (the test runs on one of its own) answers the greeting and Hello.
TEST(DBusPeerProbe, ABusDaemonAnswers) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty());
    EXPECT_TRUE(DBusPeerProbe::answers(address, QDeadlineTimer(std::chrono::minutes(1))));
}

// A peer that takes the connection and never speaks, or authenticates and never answers Hello, is
// given up on by the deadline; one that refuses the client has answered (QtDBus then fails at once).
TEST(DBusPeerProbe, APeerThatNeverAnswersIsGivenUpOn) {
    struct Case {
        const char* name;
        QByteArray answer;
        bool answers;
    };
    const Case cases[] = {
        {"silent", {}, false},
        {"authenticates only", QByteArrayLiteral("OK 0123456789abcdef\r\n"), false},
        {"refuses", QByteArrayLiteral("REJECTED EXTERNAL\r\n"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.answer);
        ASSERT_FALSE(peer.address().isEmpty());
        // A peer that answers is waited for as long as a loaded machine needs; one that does not, briefly.
        const QDeadlineTimer deadline = c.answers ? QDeadlineTimer(std::chrono::minutes(1)) : QDeadlineTimer(300);
        EXPECT_EQ(DBusPeerProbe::answers(peer.address(), deadline), c.answers);
        EXPECT_TRUE(test::spinUntil([&] { return peer.heardFrom(); })) << "the probe reached the peer";
    }
    EXPECT_FALSE(DBusPeerProbe::answers(QStringLiteral("unix:path=/nonexistent/bus"), QDeadlineTimer(300)));
}

// A stop asked for while the probe waits ends it long before its deadline.
TEST(DBusPeerProbe, AStopEndsTheWait) {
    ScriptedPeer peer({});
    std::stop_source stop;
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    std::future<bool> probing = std::async(std::launch::async, [&] {
        return DBusPeerProbe::answers(peer.address(), deadline, stop.get_token());
    });
    while (!peer.heardFrom()) {
        std::this_thread::yield();
    }
    stop.request_stop();
    EXPECT_FALSE(probing.get());
    EXPECT_FALSE(deadline.hasExpired()) << "the wait ended by the stop, not by the deadline";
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
