/*
 * Plays the notification server for tests: the exported slots GetCapabilities and Notify receive
 * the bus calls, count or record them, and answer as the setters arranged. Normal Notify results
 * go back as the slot's return value, while capability replies and errors are sent by hand.
 */
#include "NotificationServerDouble.hpp"

#include <QTimer>

namespace tessarune::test {

namespace {
// The connection name is fixed, so one double must be destroyed before the next is made; two at
// once would share a connection.
const QString connectionName = QStringLiteral("notifications-double");
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

NotificationServerDouble::NotificationServerDouble(QStringList capabilities)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
      m_capabilities(std::move(capabilities)) {}

NotificationServerDouble::~NotificationServerDouble() {
    if (m_started) {
        m_connection.unregisterObject(objectPath);
        m_connection.unregisterService(serviceName);
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

bool NotificationServerDouble::start() {
    m_started = m_connection.isConnected() &&
                m_connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) &&
                m_connection.registerService(serviceName);
    return m_started;
}

QStringList NotificationServerDouble::GetCapabilities(const QDBusMessage& message) {
    ++m_capabilitiesCalls;
    // Stops Qt from replying with the return value. In the never-answer case nothing is sent at
    // all and the caller runs into its own timeout.
    message.setDelayedReply(true);
    if (m_capabilitiesNeverAnswer) {
        return {};
    }
    const QDBusMessage reply = m_capabilitiesFailure
        ? message.createErrorReply(m_capabilitiesFailure->name, m_capabilitiesFailure->message)
        : message.createReply(QVariant(m_capabilities));
    QDBusConnection connection = m_connection;
    // The reply is already built, so changing the setters during the delay does not alter it.
    // Passing this as context drops the timer if the double is destroyed first.
    QTimer::singleShot(m_capabilitiesDelayMs, this, [connection, reply]() mutable { connection.send(reply); });
    return {};
}

uint NotificationServerDouble::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                      const QString& summary, const QString& body, const QStringList& actions,
                                      const QVariantMap& hints, int expireTimeout, const QDBusMessage& message) {
    // A failed post is not recorded and uses up no id.
    if (m_notifyFailure) {
        message.setDelayedReply(true);
        m_connection.send(message.createErrorReply(m_notifyFailure->name, m_notifyFailure->message));
        return 0;
    }
    // Like a real server: replacing keeps the id, anything else gets a new one.
    bool known = false;
    for (const Posted& earlier : m_posted) {
        known = known || earlier.serverId == replacesId;
    }
    // For example, a first post gets id 1, a post replacing 1 keeps 1, and one replacing an
    // unknown 9 gets 2.
    const uint id = replacesId != 0 && known ? replacesId : m_nextId++;
    m_posted.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    return id;
}

} // namespace tessarune::test
