#pragma once

#include "Live/LiveSupport.hpp"
#include "Support/TestFiles.hpp"

#include <QAtomicInteger>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessarune::live {

// Pages on 127.0.0.1 (or another loopback address) whose title is their name; counts what it served.
class SiteTestServer {
public:
    explicit SiteTestServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(address, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    int served(const QString& name) const {
        const auto found = m_served.find(name);
        return found == m_served.end() ? 0 : found->second;
    }

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.left(request.indexOf('\n')).split(' ');
        if (words.size() < 2) {
            return;
        }
        const QString name = QString::fromLatin1(words[1]).section(u'/', 1, 1).section(u'.', 0, 0);
        ++m_served[name];
        const QByteArray body = "<html><head><title>" + name.toUtf8() + "</title></head><body><h1>" +
                                name.toUtf8() + "</h1></body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QString, int> m_served;
};

inline void pressBrowserKeys(const QString& keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

inline void typeBrowserText(const QString& text) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

inline QString activeWindowTitle() {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// What xdotool prints for `arguments`, trimmed.
inline QString xdotoolOutput(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(30000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

inline QString activeWindowId() { return xdotoolOutput({QStringLiteral("getactivewindow")}); }

// Brings the window to the front and waits until it is there.
inline bool activateWindow(const QString& window) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), window});
    return waitUntil([&] { return activeWindowId() == window; }, 30000);
}

// Makes a process slow as a busy machine does: stopped, then let run a moment, in turns, until the
// object goes (the process is left running).
class StoppedInTurns {
public:
    StoppedInTurns(qint64 pid, std::chrono::milliseconds stopped, std::chrono::milliseconds running)
        : m_turns([=](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  ::kill(pid_t(pid), SIGSTOP);
                  std::this_thread::sleep_for(stopped);
                  ::kill(pid_t(pid), SIGCONT);
                  std::this_thread::sleep_for(running);
              }
          }) {}

private:
    std::jthread m_turns;
};

// Goes to `address` in the window in front, through its address bar, until `arrived` holds: keys
// sent while a new window still builds itself are lost, so they are sent again.
inline bool openInFront(const QString& address, const std::function<bool()>& arrived) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        pressBrowserKeys(QStringLiteral("ctrl+l"));
        typeBrowserText(address);
        pressBrowserKeys(QStringLiteral("Return"));
        if (waitUntil(arrived, 20000)) {
            return true;
        }
    }
    return false;
}

// A fresh Firefox profile in `profileDir` that opens straight onto the pages it is given.
inline void writeQuietFirefoxProfile(const QString& profileDir) {
    QDir().mkpath(profileDir);
    test::writeFile(profileDir + QStringLiteral("/user.js"),
                    QByteArrayLiteral("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                      "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                                      "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                      "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                                      "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                                      "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                                      "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"));
}

// Ends a browser the test started, gently first.
struct BrowserProcessEnd {
    QProcess& process;
    ~BrowserProcessEnd() {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Owns org.a11y.Bus on a bus of the test's own, as the desktop's launcher of the accessibility bus
// does: `handler` answers what is sent to /org/a11y/bus, on a thread of its own, whatever the test's
// thread does.
class LauncherDouble {
public:
    LauncherDouble(const QString& address, QString connectionName, std::unique_ptr<QDBusVirtualObject> handler)
        : m_name(std::move(connectionName)), m_handler(handler.release()) {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_context, [&] {
            QDBusConnection connection = QDBusConnection::connectToBus(address, m_name);
            m_ready = connection.registerVirtualObject(QStringLiteral("/org/a11y/bus"), m_handler) &&
                      connection.registerService(QStringLiteral("org.a11y.Bus"));
        }, Qt::BlockingQueuedConnection);
    }
    ~LauncherDouble() {
        QMetaObject::invokeMethod(&m_context, [&] {
            QDBusConnection::disconnectFromBus(m_name);
            delete m_handler;
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LauncherDouble(const LauncherDouble&) = delete;
    LauncherDouble& operator=(const LauncherDouble&) = delete;

    bool ready() const { return m_ready; }

private:
    QString m_name;
    QDBusVirtualObject* m_handler; // deleted on the thread it answers on
    QThread m_thread;
    QObject m_context;
    bool m_ready = false;
};

// A launcher that says accessibility is on (or, not `answersEnabled`, never answers that either),
// and never answers a request for the accessibility bus's address.
class HungAccessibilityPeer {
public:
    explicit HungAccessibilityPeer(const QString& address, bool answersEnabled = true)
        : m_answersEnabled(answersEnabled),
          m_launcher(address, QStringLiteral("hung-a11y-peer"), std::make_unique<Handler>(*this)) {}

    bool ready() const { return m_launcher.ready(); }
    int addressAsks() const { return m_addressAsks.loadAcquire(); }
    int enabledAsks() const { return m_enabledAsks.loadAcquire(); }

private:
    class Handler final : public QDBusVirtualObject {
    public:
        explicit Handler(HungAccessibilityPeer& peer) : m_peer(peer) {}
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.member() == QStringLiteral("GetAddress")) {
                m_peer.m_addressAsks.fetchAndAddRelease(1);
                return true; // never answered
            }
            if (message.member() == QStringLiteral("Get")) {
                m_peer.m_enabledAsks.fetchAndAddRelease(1);
                if (m_peer.m_answersEnabled) {
                    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
                }
                return true;
            }
            return false;
        }
        QString introspect(const QString&) const override { return {}; }

    private:
        HungAccessibilityPeer& m_peer;
    };

    bool m_answersEnabled;
    QAtomicInteger<int> m_addressAsks = 0, m_enabledAsks = 0;
    LauncherDouble m_launcher; // last: it answers from the moment it is made
};


// A session bus of the test's own, with nothing started on it.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && waitUntil([&] { return m_daemon.canReadLine(); }, 5000)) {
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~PrivateSessionBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// A launcher that keeps IsEnabled as it is set (off at first) and hands out the address of a bus
// that answers until the test has it go silent; from then on, that of a socket that takes
// connections and never speaks, as a stopped bus daemon does.
class SilentAccessibilityBus {
public:
    SilentAccessibilityBus(const QString& sessionAddress, QString answeringBus) : m_answeringBus(std::move(answeringBus)) {
        const QByteArray path = QFile::encodeName(m_folder.filePath(QStringLiteral("bus")));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(size_t(path.size()), sizeof address.sun_path - 1));
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0) {
            return;
        }
        m_address = QStringLiteral("unix:path=") + QString::fromUtf8(path);
        m_launcher = std::make_unique<LauncherDouble>(sessionAddress, QStringLiteral("silent-a11y-launcher"),
                                                      std::make_unique<Launcher>(*this));
    }
    ~SilentAccessibilityBus() {
        m_launcher.reset();
        for (const int fd : m_taken) {
            ::close(fd);
        }
        if (m_listener >= 0) {
            ::close(m_listener);
        }
    }
    SilentAccessibilityBus(const SilentAccessibilityBus&) = delete;
    SilentAccessibilityBus& operator=(const SilentAccessibilityBus&) = delete;

    bool ready() const { return m_launcher && m_launcher->ready(); }
    // Later requests for the bus's address get the silent socket's.
    void goSilent() { m_silent.storeRelease(1); }
    // The connections the silent socket has taken so far (each kept open, never spoken to).
    int connections() {
        for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            m_taken.push_back(fd);
        }
        return int(m_taken.size());
    }

private:
    class Launcher final : public QDBusVirtualObject {
    public:
        explicit Launcher(SilentAccessibilityBus& bus) : m_bus(bus) {}
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            if (message.member() == QStringLiteral("GetAddress")) {
                return connection.send(message.createReply(m_bus.m_silent.loadAcquire() != 0 ? m_bus.m_address : m_bus.m_answeringBus));
            }
            if (message.member() == QStringLiteral("Get")) {
                return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_bus.m_enabled.loadAcquire() != 0))));
            }
            if (message.member() == QStringLiteral("Set") && message.arguments().size() == 3) {
                m_bus.m_enabled.storeRelease(message.arguments().at(2).value<QDBusVariant>().variant().toBool() ? 1 : 0);
                return connection.send(message.createReply());
            }
            return false;
        }
        QString introspect(const QString&) const override { return {}; }

    private:
        SilentAccessibilityBus& m_bus;
    };

    QString m_answeringBus;
    QTemporaryDir m_folder;
    int m_listener = -1;
    std::vector<int> m_taken;
    QString m_address;
    QAtomicInteger<int> m_enabled = 0, m_silent = 0;
    std::unique_ptr<LauncherDouble> m_launcher; // last: it answers from the moment it is made
};

} // namespace tessarune::live
