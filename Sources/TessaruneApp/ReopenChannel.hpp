#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace tessarune {

// How a second launch asks the running copy (of the same data folder) to reopen: one line over a
// plain Unix socket, which the asking side writes with system calls alone, before any application
// object, session bus or toolkit set-up exists. The socket's name carries a digest of the lock
// file's path, so copies with other data folders never answer each other. It lives where paths stay
// short and only the user can reach: $XDG_RUNTIME_DIR, else a folder of the user's own (0700) in the
// temporary folder. The running copy keeps a few connections open at most and drops any that stays
// silent.
class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // `lockPath`: the single-instance lock file of this data folder.
    explicit ReopenChannel(QString lockPath, QObject* parent = nullptr);
    ~ReopenChannel() override;

    // Absent when no user-only folder for it can be found or made.
    static std::optional<QString> socketPath(const QString& lockPath);

    // Connections held open at once; one more drops the oldest.
    static constexpr int maxConnections = 8;

    // The running copy: starts answering; false when the socket cannot be served.
    bool listen();
    // How long a connection may stay without a complete request.
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    // Connections currently open on the socket.
    int openConnections() const { return int(m_clients.size()); }
    // A second launch: asks the running copy; true once it has received the request. Needs no
    // application object.
    static bool requestReopen(const QString& lockPath);

signals:
    void reopenRequested();

private:
    struct Client;

    void accept();
    void readFrom(Client* client);
    void drop(Client* client);
    void closeSocket();
    void reopen();

    QString m_lockPath;
    QString m_socketPath; // while listening on it
    int m_serverFd = -1;
    QSocketNotifier* m_serverNotifier = nullptr;
    std::vector<std::unique_ptr<Client>> m_clients; // oldest first
    int m_idleTimeoutMs = 2000;
};

} // namespace tessarune
