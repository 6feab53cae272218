/*
 * Checks how a second launch reaches the running copy: where the socket is put, how the channel
 * serves requests and drops silent connections, and how the request behaves when no answer comes.
 * The socket's place depends on XDG_RUNTIME_DIR, so a RuntimeFolder must be made before a path is
 * asked for or a channel listens. Server and client share one process here, so a request runs on a
 * second thread while the main thread keeps its event loop turning. The last test uses plain
 * sockets instead of a channel, to control when an answer is given.
 */
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "TessaruneApp/ReopenRequest.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessarune;

namespace {

// Points XDG_RUNTIME_DIR at a folder of the test (or nowhere) for the test's length.
class RuntimeFolder {
public:
    explicit RuntimeFolder(std::optional<mode_t> mode)
        : m_saved(qgetenv("XDG_RUNTIME_DIR"))
        , m_wasSet(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        if (mode) {
            m_path = test::TemporaryXdgFolders::root() + QStringLiteral("/run");
            // mkpath() leaves an existing folder's mode alone, and an earlier case may have made
            // this one. The chmod that follows sets the exact mode, whatever the umask or the last
            // case left.
            QDir().mkpath(m_path);
            ::chmod(QFile::encodeName(m_path).constData(), *mode);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_path));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~RuntimeFolder() {
        if (m_wasSet) {
            qputenv("XDG_RUNTIME_DIR", m_saved);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    const QString& path() const { return m_path; }

private:
    QByteArray m_saved;
    // qgetenv() gives an empty array both for an unset variable and for an empty one; this flag
    // lets the destructor put back the right one.
    bool m_wasSet;
    QString m_path;
};

// A data folder as deep as some users have: its lock file's path alone is 200 characters long.
QString deepLockPath() {
    QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/data");
    // Each round adds 14 characters and the loop stops at 185 or more, so a shorter start ends
    // between 185 and 198. The 15 characters of the file name bring the lock path to 200 to 213,
    // too long for a socket's address.
    while (folder.size() < 185) {
        folder += QStringLiteral("/nested-folder");
    }
    QDir().mkpath(folder);
    return folder + QStringLiteral("/tessarune.lock");
}

// A second launch's request, made from another thread while this one serves the socket.
bool requestWhileServing(const QString& lockPath) {
    // The launch policy is explicit because a deferred task would run only inside get(), on this
    // thread, with nobody serving the socket.
    std::future<bool> answer = std::async(std::launch::async, [lockPath] { return ReopenChannel::requestReopen(lockPath); });
    // Polls without blocking, so the event loop runs in between and the channel can answer. If the
    // bound passes first, get() waits for the request to end by itself.
    test::spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    return answer.get();
}

} // namespace

TEST(ReopenChannel, TheSocketLivesInAShortUserOnlyFolder) {
    const QString lock = deepLockPath();
    const QString fallback = QStringLiteral("/tmp/tessarune-%1").arg(::getuid());
    struct Case {
        const char* name;
        std::optional<mode_t> runtimeMode;
        bool inRuntimeFolder;
    };
    const Case cases[] = {
        {"a user-only runtime folder", mode_t(0700), true},
        {"a runtime folder others can enter", mode_t(0755), false},
        {"no runtime folder", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuntimeFolder runtime(c.runtimeMode);
        const std::optional<QString> path = ReopenChannel::socketPath(lock);
        ASSERT_TRUE(path);
        // A runtime folder that others can enter is passed over just like a missing one: both lead
        // to the folder under /tmp that carries the user's id.
        EXPECT_EQ(QFileInfo(*path).path(), c.inRuntimeFolder ? runtime.path() : fallback);
        EXPECT_LT(QFile::encodeName(*path).size(), 100) << "a socket's path holds 107 bytes at most";
        struct stat info {};
        // lstat() looks at the entry itself, so a symbolic link would show its own mode, not its
        // target's. Nothing in this test makes the fallback folder; it has to stand once
        // socketPath() has answered.
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(*path).path()).constData(), &info), 0);
        // Masks the rights of group and others: 0700 leaves 0, while 0755 would leave 0055.
        EXPECT_EQ(info.st_mode & 0077, 0u);
        EXPECT_NE(ReopenChannel::socketPath(lock + QStringLiteral("-other")), path) << "one socket per data folder";
    }
}

// The lock path is too long to be a socket address, so this passes only if channel and request
// both derive the same short path from it.
TEST(ReopenChannel, ADeepDataFolderIsAnsweredOverTheSocket) {
    const RuntimeFolder runtime(mode_t(0700));
    const QString lock = deepLockPath();
    ReopenChannel channel(lock);
    int reopened = 0;
    QObject::connect(&channel, &ReopenChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(requestWhileServing(lock));
    EXPECT_EQ(reopened, 1);
}

// Silent connections cannot pile up: past the cap the oldest goes, and each goes once it has been
// idle for the time-out; a real request is still heard meanwhile.
TEST(ReopenChannel, SilentConnectionsAreCappedAndTimedOut) {
    const RuntimeFolder runtime(mode_t(0700));
    const QString lock = deepLockPath();
    ReopenChannel channel(lock);
    // Set before listen(), so the connections below are all held to the short time-out.
    channel.setIdleTimeoutMs(300);
    int reopened = 0;
    QObject::connect(&channel, &ReopenChannel::reopenRequested, [&] { ++reopened; });
    ASSERT_TRUE(channel.listen());

    // Keeps the client ends open and silent, so that a connection that closes was closed by the
    // channel. The pointers are needed because a QLocalSocket cannot be copied or moved.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    // The count has to stay above maxConnections, or nothing would be pushed out.
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(*ReopenChannel::socketPath(lock));
    }
    ASSERT_TRUE(test::spinUntil([&] { return channel.openConnections() == ReopenChannel::maxConnections; }));
    // One more turn of the loop, so that connections still waiting to be accepted would show up as
    // going over the cap.
    QCoreApplication::processEvents();
    EXPECT_LE(channel.openConnections(), ReopenChannel::maxConnections);

    EXPECT_TRUE(requestWhileServing(lock));
    EXPECT_EQ(reopened, 1);

    EXPECT_TRUE(test::spinUntil([&] { return channel.openConnections() == 0; })) << "idle connections are dropped";
    // The channel's own count could drop while sockets stay open; the client ends must see the
    // disconnect too.
    EXPECT_TRUE(test::spinUntil([&] {
        return std::all_of(silent.begin(), silent.end(),
                           [](const auto& s) { return s->state() == QLocalSocket::UnconnectedState; });
    }));
}

namespace {

// A counter and not a flag, so that a second call would be noticed.
struct SlowNote {
    int said = 0;
};

// The request takes a plain function and an untyped context, so the context handed over with this
// function must point to a SlowNote.
void noteSlow(void* context) {
    ++static_cast<SlowNote*>(context)->said;
}

} // namespace

// A running copy that takes the request and never answers (a stopped one): the request says once,
// on the way, that it is slow, and gives up at its bound; one that answers at once is never called slow.
TEST(ReopenRequest, ARequestLeftUnansweredSaysOnceThatItIsSlow) {
    const auto listening = [](const QString& path) {
        // bind() fails when the path already exists, even if it is only a socket file left behind.
        QFile::remove(path);
        const QByteArray name = QFile::encodeName(path);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies the name without its end mark; the zeroed address supplies it. The name must stay
        // shorter than sun_path, so these sockets sit directly under the test's root and not in a
        // deep folder.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool ok = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                        ::listen(listener, 4) == 0;
        return ok ? listener : -1;
    };
    // Held as byte arrays for the whole test, because send() is given pointers into them.
    const QByteArray stopped = QFile::encodeName(test::TemporaryXdgFolders::root() + QStringLiteral("/stopped.socket"));
    const QByteArray answering = QFile::encodeName(test::TemporaryXdgFolders::root() + QStringLiteral("/answering.socket"));
    const int stoppedCopy = listening(QFile::decodeName(stopped)), answeringCopy = listening(QFile::decodeName(answering));
    ASSERT_GE(stoppedCopy, 0);
    ASSERT_GE(answeringCopy, 0);
    SlowNote note;
    // Nobody accepts on this socket, but the listen queue lets the connection succeed, so the
    // request waits for an answer that never comes. The slow note is due at 20, well before the
    // bound of 300: it is said once, then the request gives up with false.
    EXPECT_FALSE(ReopenRequest::send(stopped.constData(), 300, {20, noteSlow, &note}));
    EXPECT_EQ(note.said, 1);

    // Plays a running copy that answers: it waits in accept() until the request connects, reads
    // it, and sends the answer without its closing zero.
    std::thread answer([answeringCopy] {
        const int client = ::accept(answeringCopy, nullptr, nullptr);
        char request[16];
        ::recv(client, request, sizeof request, 0);
        ::send(client, ReopenRequest::answer, sizeof(ReopenRequest::answer) - 1, MSG_NOSIGNAL);
        ::close(client);
    });
    SlowNote quick;
    // The slow note is due only at 60000, so an answer given at once leaves it unsaid even on a
    // loaded machine.
    EXPECT_TRUE(ReopenRequest::send(answering.constData(), 60000, {60000, noteSlow, &quick}));
    // Joined before the listener is closed, since the thread still uses it, and because destroying
    // a joinable std::thread ends the program.
    answer.join();
    EXPECT_EQ(quick.said, 0);
    ::close(stoppedCopy);
    ::close(answeringCopy);
}
