#include "Core/Notifications/NotificationService.hpp"

#include "Utilities/RootInstance.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPromise>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <utility>

namespace tessarune {

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

const Logger& logger() {
    static const Logger instance = AppLog::make(QStringLiteral("notification"));
    return instance;
}

// Outside text must show as written, never as markup the server interprets.
QString escapeMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') {
            escaped += QStringLiteral("&amp;");
        } else if (c == u'<') {
            escaped += QStringLiteral("&lt;");
        } else if (c == u'>') {
            escaped += QStringLiteral("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

NotificationService& NotificationService::shared() {
    // The one the application root made.
    return RootInstance<NotificationService>::get("NotificationService");
}

NotificationService::NotificationService(QDBusConnection bus, std::chrono::milliseconds replyTimeout)
    : m_bus(std::move(bus)), m_replyTimeoutMs(static_cast<int>(replyTimeout.count())) {}

QCoro::Task<bool> NotificationService::requestPermissionIfNeeded() {
    if (m_permissionAsked) {
        const bool result = m_lastResult;
        co_return result;
    }
    // Set before the first suspension: a request arriving meanwhile answers false without asking.
    m_permissionAsked = true;

    const QDBusMessage request =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("GetCapabilities"));
    const QDBusPendingCall call = m_bus.asyncCall(request, m_replyTimeoutMs);
    const QDBusMessage reply = co_await call;

    if (reply.type() != QDBusMessage::ReplyMessage) {
        // No server on the bus yet (one started after this program, or not activatable then) is not
        // the user's refusal: the next call asks again. One line until a server answers.
        if (!m_failureLogged) {
            const QString description = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
            logger().error(QStringLiteral("Notification authorization failed: ") + description);
            m_failureLogged = true;
        }
        m_lastResult = false;
        m_permissionAsked = false;
        co_return false;
    }
    const QStringList capabilities = reply.arguments().value(0).toStringList();
    m_bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
    m_lastResult = true;
    co_return true;
}

QCoro::Task<> NotificationService::notify(QString title, QString body, QString identifier) {
    const bool permitted = co_await requestPermissionIfNeeded();
    if (!permitted) {
        co_return;
    }

    // Wait for the previous post's answer, so its server id is known before this one goes out.
    auto posted = std::make_shared<QPromise<void>>();
    posted->start();
    QFuture<void> previous = std::exchange(m_lastPost, posted->future());
    co_await previous;

    QDBusMessage request =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    request << QStringLiteral("Tessarune")                                 // app_name
            << m_serverIds.value(identifier, 0u)                            // replaces_id
            << QString()                                                    // app_icon
            << title                                                        // summary
            << (m_bodyMarkup ? escapeMarkup(body) : body)                   // body
            << QStringList()                                                // actions
            << QVariantMap()                                                // hints
            << qint32(-1);                                                  // expire_timeout
    const QDBusPendingCall call = m_bus.asyncCall(request, m_replyTimeoutMs);
    const QDBusMessage reply = co_await call;

    // A failed post is dropped without a word.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QVariant id = reply.arguments().constFirst();
        if (id.metaType() == QMetaType::fromType<uint>() && id.toUInt() != 0) {
            m_serverIds.insert(identifier, id.toUInt());
        }
    }
    posted->finish();
}

} // namespace tessarune
