#include "TessaruneApp/ReopenChannel.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace tessarune {

namespace {

constexpr int requestTimeoutMs = 3000;
const QByteArray socketRequest = "reopen\n";
const QByteArray socketAnswer = "ok\n";

QString canonicalLockPath(const QString& lockPath) {
    return QFileInfo(lockPath).absoluteFilePath();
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
    if (m_server) {
        m_server->close();
    }
}

QString ReopenChannel::serviceName(const QString& lockPath) {
    const QByteArray digest =
        QCryptographicHash::hash(canonicalLockPath(lockPath).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("app.tessarune.Tessarune.instance_") + QString::fromLatin1(digest);
}

QString ReopenChannel::socketPath(const QString& lockPath) {
    return canonicalLockPath(lockPath) + QStringLiteral(".socket");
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
    const QString path = socketPath(m_lockPath);
    // We hold the lock, so a socket file left here belongs to a copy that has ended.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        AppLog::app().error(QStringLiteral("Cannot listen for reopen requests at %1: %2").arg(path, m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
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
    });
    return true;
}

void ReopenChannel::Reopen() {
    AppLog::app().info(QStringLiteral("Reopen requested by another launch"));
    emit reopenRequested();
}

bool ReopenChannel::requestReopen(const QString& lockPath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = serviceName(lockPath);
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(objectPath),
                                                           QString::fromLatin1(interfaceName), QStringLiteral("Reopen"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, requestTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
        AppLog::app().warning(QStringLiteral("The running copy did not answer over the session bus: %1").arg(reply.errorMessage()));
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath(lockPath));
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
