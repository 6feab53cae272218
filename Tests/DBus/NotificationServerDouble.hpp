#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tessarune::test {

// A notification server on its own connection to the test's private session bus; records the calls.
class NotificationServerDouble : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Posted {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint serverId = 0; // the id this double answered with
    };

    struct Failure {
        QString name;
        QString message;
    };

    explicit NotificationServerDouble(QStringList capabilities = {QStringLiteral("body")});
    ~NotificationServerDouble() override; // leaves the bus

    // Takes the service name and the object path; false when the bus refuses.
    bool start();

    // How GetCapabilities answers: after a delay, with an error, or never.
    void setCapabilitiesDelayMs(int ms) { m_capabilitiesDelayMs = ms; }
    void setCapabilitiesFailure(std::optional<Failure> failure) { m_capabilitiesFailure = std::move(failure); }
    void setCapabilitiesNeverAnswer(bool never) { m_capabilitiesNeverAnswer = never; }
    void setNotifyFailure(std::optional<Failure> failure) { m_notifyFailure = std::move(failure); }

    int capabilitiesCalls() const { return m_capabilitiesCalls; }
    const std::vector<Posted>& posted() const { return m_posted; }

public Q_SLOTS:
    QStringList GetCapabilities(const QDBusMessage& message);
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout,
                const QDBusMessage& message);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    int m_capabilitiesDelayMs = 0;
    bool m_capabilitiesNeverAnswer = false;
    std::optional<Failure> m_capabilitiesFailure;
    std::optional<Failure> m_notifyFailure;
    int m_capabilitiesCalls = 0;
    uint m_nextId = 1;
    std::vector<Posted> m_posted;
    bool m_started = false;
};

} // namespace tessarune::test
