#pragma once

#include "Live/LiveSupport.hpp"
#include "Support/TestFiles.hpp"

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>

namespace tessarune::live {

// Pages on 127.0.0.1 whose title is their name; counts what it served.
class SiteTestServer {
public:
    SiteTestServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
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

} // namespace tessarune::live
