#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tessarune {

// How a second launch asks the running copy (of the same data folder) to reopen: a Reopen method of
// the program's own session-bus service, else a local socket beside the lock file when there is no
// session bus. The bus name carries a digest of the lock file's path, so copies with other data
// folders never answer each other.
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
    static QString socketPath(const QString& lockPath);

    // The running copy: starts answering; false when neither the bus nor the socket can be served.
    bool listen();
    // A second launch: asks the running copy; true once it has received the request.
    static bool requestReopen(const QString& lockPath);

public slots:
    // Called over the bus (or for a socket request).
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();

private:
    bool listenOnSocket();

    QString m_lockPath;
    QLocalServer* m_server = nullptr;
    bool m_onBus = false;
};

} // namespace tessarune
