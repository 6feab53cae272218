#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace tessarune {

// How a second launch asks the running copy (of the same data folder) to reopen: a Reopen method of
// the program's own session-bus service, else a local socket when there is no session bus. The bus
// name and the socket's name carry a digest of the lock file's path, so copies with other data folders
// never answer each other. The socket lives where paths stay short and only the user can reach:
// $XDG_RUNTIME_DIR, else a folder of the user's own (0700) in the temporary folder. It keeps a few
// connections open at most and drops any that stays silent. The socket is a plain Unix socket: the
// toolkit's network module would map its libraries into every copy for this fallback alone.
class ReopenChannel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tessarune.Tessarune")
public:
    static constexpr const char* objectPath = "/app/tessarune/Tessarune";
    static constexpr const char* interfaceName = "app.tessarune.Tessarune";

    // `lockPath`: the single-instance lock file of this data folder.
    explicit ReopenChannel(QString lockPath, QObject* parent = nullptr);
    ~ReopenChannel() override;

    static QString serviceName(const QString& lockPath);
    // Absent when no user-only folder for it can be found or made.
    static std::optional<QString> socketPath(const QString& lockPath);

    // Connections held open at once; one more drops the oldest.
    static constexpr int maxConnections = 8;

    // The running copy: starts answering; false when neither the bus nor the socket can be served.
    bool listen();
    // The socket alone (what listen() falls back to).
    bool listenOnSocket();
    // How long a connection may stay without a complete request.
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    // Connections currently open on the socket.
    int openConnections() const { return int(m_clients.size()); }
    // A second launch: asks the running copy; true once it has received the request.
    static bool requestReopen(const QString& lockPath);

public slots:
    // Called over the bus (or for a socket request).
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();

private:
    struct Client;

    void accept();
    void readFrom(Client* client);
    void drop(Client* client);
    void closeSocket();

    QString m_lockPath;
    QString m_socketPath; // while listening on it
    int m_serverFd = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients; // oldest first
    int m_idleTimeoutMs = 2000;
    bool m_onBus = false;
};

} // namespace tessarune
