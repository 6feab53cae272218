#include "TessaruneApp/ReopenChannel.hpp"

#include "TessaruneApp/ReopenRequest.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

namespace tessarune {

namespace {

constexpr int requestTimeoutMs = 3000;
// Connections the system queues before they are taken; more callers wait in their connect.
constexpr int listenBacklog = 50;
const QByteArray socketRequest = QByteArray(ReopenRequest::request);
const QByteArray socketAnswer = QByteArray(ReopenRequest::answer);

// The socket address of `path`; absent when the path does not fit.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return address;
}

} // namespace

// One connection on the socket: what it has sent so far, its notifier and its silence timer.
struct ReopenChannel::Client {
    int fd = -1;
    QByteArray received;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> idle;

    ~Client() {
        notifier.reset();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

ReopenChannel::ReopenChannel(QString lockPath, QObject* parent)
    : QObject(parent)
    , m_lockPath(std::move(lockPath)) {}

ReopenChannel::~ReopenChannel() {
    m_clients.clear();
    closeSocket();
}

void ReopenChannel::closeSocket() {
    delete m_serverNotifier;
    m_serverNotifier = nullptr;
    if (m_serverFd >= 0) {
        ::close(m_serverFd);
        m_serverFd = -1;
        ::unlink(QFile::encodeName(m_socketPath).constData());
        m_socketPath.clear();
    }
}

std::optional<QString> ReopenChannel::socketPath(const QString& lockPath) {
    char path[ReopenRequest::pathCapacity];
    if (!ReopenRequest::socketPath(QFile::encodeName(QFileInfo(lockPath).absoluteFilePath()).constData(), true, path)) {
        return std::nullopt;
    }
    return QFile::decodeName(path);
}

bool ReopenChannel::listen() {
    const std::optional<QString> path = socketPath(m_lockPath);
    if (!path) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests: no folder of the user's own for the socket"));
        return false;
    }
    const std::optional<sockaddr_un> address = socketAddress(*path);
    if (!address) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests at %1: the path is too long").arg(*path));
        return false;
    }
    closeSocket();
    // We hold the lock, so a socket file left here belongs to a copy that has ended.
    ::unlink(address->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // The folder is the user's alone already; the socket itself is too.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0 ||
        ::chmod(address->sun_path, 0600) != 0 || ::listen(fd, listenBacklog) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests at %1: %2").arg(*path, reason));
        return false;
    }
    m_serverFd = fd;
    m_socketPath = *path;
    m_serverNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_serverNotifier, &QSocketNotifier::activated, this, &ReopenChannel::accept);
    return true;
}

void ReopenChannel::accept() {
    for (;;) {
        const int fd = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // none pending (or a connection that went before it was taken)
        }
        // Held connections cost a descriptor each: past the cap the oldest goes, so the newest
        // (a real request, perhaps) is always heard.
        if (m_clients.size() >= size_t(maxConnections)) {
            m_clients.erase(m_clients.begin());
        }
        auto client = std::make_unique<Client>();
        Client* raw = client.get();
        client->fd = fd;
        client->notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
        connect(client->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        client->idle = std::make_unique<QTimer>();
        client->idle->setSingleShot(true);
        connect(client->idle.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        client->idle->start(m_idleTimeoutMs);
        m_clients.push_back(std::move(client));
    }
}

void ReopenChannel::readFrom(Client* client) {
    char chunk[128];
    const ssize_t count = ::read(client->fd, chunk, sizeof(chunk));
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count <= 0) {
        drop(client); // closed by the other end, or broken
        return;
    }
    client->received.append(chunk, count);
    const qsizetype end = client->received.indexOf('\n');
    if (end < 0) {
        if (client->received.size() > 64) {
            drop(client); // not a request of ours
        }
        return;
    }
    if (client->received.left(end + 1) == socketRequest) {
        // A few bytes into an empty socket buffer: written whole or not at all.
        const ssize_t written = ::send(client->fd, socketAnswer.constData(), size_t(socketAnswer.size()), MSG_NOSIGNAL);
        Q_UNUSED(written);
        drop(client);
        reopen();
        return;
    }
    drop(client);
}

void ReopenChannel::drop(Client* client) {
    const auto found = std::find_if(m_clients.begin(), m_clients.end(),
                                    [client](const std::unique_ptr<Client>& held) { return held.get() == client; });
    if (found == m_clients.end()) {
        return;
    }
    // Not deleted from inside its own notifier's or timer's signal: handed to the loop first.
    std::unique_ptr<Client> going = std::move(*found);
    m_clients.erase(found);
    going->notifier->setEnabled(false);
    going->idle->stop();
    QTimer::singleShot(0, this, [held = std::shared_ptr<Client>(std::move(going))] {});
}

void ReopenChannel::reopen() {
    TimingMarks::mark("reopen requested");
    AppLog::app().info(QStringLiteral("Reopen requested by another launch"));
    emit reopenRequested();
}

bool ReopenChannel::requestReopen(const QString& lockPath) {
    const std::optional<QString> path = socketPath(lockPath);
    return path && ReopenRequest::send(QFile::encodeName(*path).constData(), requestTimeoutMs);
}

} // namespace tessarune
