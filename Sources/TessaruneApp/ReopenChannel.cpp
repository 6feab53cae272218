#include "TessaruneApp/ReopenChannel.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace tessarune {

namespace {

constexpr int requestTimeoutMs = 3000;
const QByteArray socketRequest = "reopen\n";
const QByteArray socketAnswer = "ok\n";

QString canonicalLockPath(const QString& lockPath) {
    return QFileInfo(lockPath).absoluteFilePath();
}

QString lockDigest(const QString& lockPath) {
    return QString::fromLatin1(
        QCryptographicHash::hash(canonicalLockPath(lockPath).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A folder that only this user can enter: a real folder (not a link), ours, mode 0700.
bool userOnlyFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0077) == 0;
}

std::optional<QString> socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && userOnlyFolder(runtime)) {
        return runtime;
    }
    // No runtime folder: one of our own under /tmp (short, unlike the temporary folder a user may set).
    const QString fallback = QStringLiteral("/tmp/tessarune-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    if (userOnlyFolder(fallback)) {
        return fallback;
    }
    return std::nullopt;
}

// The bus's answers for a name that nobody owns: the running copy listens on its socket instead.
bool notOnTheBus(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

ReopenChannel::ReopenChannel(QString lockPath, QObject* parent)
    : QObject(parent)
    , m_lockPath(std::move(lockPath)) {}

ReopenChannel::~ReopenChannel() {
    if (m_onBus) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(objectPath));
        bus.unregisterService(serviceName(m_lockPath));
    }
    for (QLocalSocket* client : std::as_const(m_clients)) {
        client->disconnect(this);
    }
    if (m_server) {
        m_server->close();
    }
}

QString ReopenChannel::serviceName(const QString& lockPath) {
    return QStringLiteral("app.tessarune.Tessarune.instance_") + lockDigest(lockPath);
}

std::optional<QString> ReopenChannel::socketPath(const QString& lockPath) {
    const std::optional<QString> folder = socketFolder();
    if (!folder) {
        return std::nullopt;
    }
    return *folder + QStringLiteral("/tessarune-") + lockDigest(lockPath) + QStringLiteral(".socket");
}

bool ReopenChannel::listen() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        if (bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
            if (bus.registerService(serviceName(m_lockPath))) {
                m_onBus = true;
                return true;
            }
            bus.unregisterObject(QString::fromLatin1(objectPath));
        }
        AppLog::app().warning(QStringLiteral("Cannot offer the reopen service on the session bus: %1")
                                  .arg(bus.lastError().message()));
    }
    return listenOnSocket();
}

bool ReopenChannel::listenOnSocket() {
    const std::optional<QString> path = socketPath(m_lockPath);
    if (!path) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests: no folder of the user's own for the socket"));
        return false;
    }
    // We hold the lock, so a socket file left here belongs to a copy that has ended.
    QLocalServer::removeServer(*path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(*path)) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests at %1: %2").arg(*path, m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ReopenChannel::accept);
    return true;
}

void ReopenChannel::accept() {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        // Held connections cost a descriptor each: past the cap the oldest goes, so the newest
        // (a real request, perhaps) is always heard.
        if (m_clients.size() >= maxConnections) {
            QLocalSocket* oldest = m_clients.takeFirst();
            oldest->disconnect(this);
            oldest->abort();
            oldest->deleteLater();
        }
        m_clients.append(client);
        auto* idle = new QTimer(client);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, client, &QLocalSocket::abort);
        idle->start(m_idleTimeoutMs);
        connect(client, &QLocalSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            client->deleteLater();
        });
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            if (!client->canReadLine()) {
                if (client->bytesAvailable() > 64) {
                    client->abort(); // not a request of ours
                }
                return;
            }
            const QByteArray line = client->readLine(64);
            if (line == socketRequest) {
                client->write(socketAnswer);
                client->flush();
                Reopen();
            }
            client->disconnectFromServer();
        });
    }
}

void ReopenChannel::Reopen() {
    TimingMarks::mark("reopen requested");
    AppLog::app().info(QStringLiteral("Reopen requested by another launch"));
    emit reopenRequested();
}

bool ReopenChannel::requestReopen(const QString& lockPath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Asked at once rather than after asking the bus whether the copy is on it: one round trip
        // less, and a copy that is not there is told apart by the bus's answer all the same.
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName(lockPath), QString::fromLatin1(objectPath),
                                                           QString::fromLatin1(interfaceName), QStringLiteral("Reopen"));
        call.setAutoStartService(false);
        const QDBusMessage reply = bus.call(call, QDBus::Block, requestTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
        if (!notOnTheBus(reply.errorName())) {
            AppLog::app().warning(
                QStringLiteral("The running copy did not answer over the session bus: %1").arg(reply.errorMessage()));
        }
    }
    const std::optional<QString> path = socketPath(lockPath);
    if (!path) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(requestTimeoutMs)) {
        return false;
    }
    socket.write(socketRequest);
    if (!socket.waitForBytesWritten(requestTimeoutMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(requestTimeoutMs)) {
            return false;
        }
    }
    return socket.readLine(64) == socketAnswer;
}

} // namespace tessarune
