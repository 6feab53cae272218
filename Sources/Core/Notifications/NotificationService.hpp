#pragma once

#include "Core/Notifications/NotificationServicing.hpp"

#include <QDBusConnection>
#include <QFuture>
#include <QHash>
#include <QString>

#include <chrono>

namespace tessarune {

// User notifications through the desktop's notification server (org.freedesktop.Notifications).
// The server is asked until it answers: an answer to GetCapabilities counts as permission granted
// for the rest of the process; an error or no answer in time refuses this call only, so a server that
// comes to the bus later (or is restarted) still gets the next notification.
// All operations run on the main thread, so state changes there one step at a time; while one
// operation waits for the server another may run. Posts go out one at a time in call order, so a
// post always knows the server id of an earlier one with the same identifier.
class NotificationService final : public NotificationServicing {
public:
    static constexpr std::chrono::milliseconds defaultReplyTimeout{10000};

    // The process-wide instance on the session bus, created on first use and never released.
    static NotificationService& shared();

    explicit NotificationService(QDBusConnection bus,
                                 std::chrono::milliseconds replyTimeout = defaultReplyTimeout);
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    QCoro::Task<bool> requestPermissionIfNeeded() override;
    QCoro::Task<> notify(QString title, QString body, QString identifier) override;

private:
    QDBusConnection m_bus;
    int m_replyTimeoutMs;
    bool m_permissionAsked = false; // true from the moment the server is asked
    bool m_lastResult = false;
    bool m_bodyMarkup = false; // the server reads markup in bodies
    bool m_failureLogged = false; // the failed request has been logged once
    QHash<QString, uint> m_serverIds; // identifier -> id the server gave its last notification
    QFuture<void> m_lastPost; // finishes when the latest post has its answer
};

} // namespace tessarune
