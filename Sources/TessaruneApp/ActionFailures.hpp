#pragma once

#include "TessaruneApp/AlertPresenter.hpp"

#include <QObject>
#include <QSet>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tessarune {

class AccessibilityServiceProtocol;
class AppClock;
class NotificationServicing;

// Tells the user why a chosen item's action failed: a missing permission gives an alert (at most one
// per alert every 20 s on the monotonic clock, so setting the wall clock back cannot silence it), a
// secure input field or an item without a key gives a notification, anything else only the caller's
// log line. Main thread only.
class ActionFailures : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds promptInterval{20};

    struct Environment {
        AlertPresenter& alerts;
        NotificationServicing& notifications;
        AccessibilityServiceProtocol& accessibility;
        AppClock& clock;
    };

    explicit ActionFailures(Environment environment, QObject* parent = nullptr);

    // Maps a failure of the executor to its effect; other errors have none.
    void handleActionError(const std::exception_ptr& error);
    // Throttles, then asks for the permission and shows the alert from a task of its own.
    void handlePostEventDenied();
    // Throttles, then shows the alert; resumes once the user has answered.
    QCoro::Task<> handleInputMonitoringDenied();
    // Tells the user that another application holds a trigger's combination, once per combination
    // in the life of the process; resumes once the user has answered.
    QCoro::Task<> handleTriggerHeldElsewhere(QString combination, bool isMouse);

private:
    bool throttled(std::optional<std::chrono::nanoseconds>& last);
    QCoro::Task<> promptPostEvent();
    QCoro::Task<> runAlert(AlertText text, QString logLine);
    void notify(QString title, QString body, QString identifier);

    Environment m_environment;
    std::optional<std::chrono::nanoseconds> m_lastPostEventPromptAt;
    std::optional<std::chrono::nanoseconds> m_lastInputMonitoringPromptAt;
    QSet<QString> m_toldHeldElsewhere;
};

} // namespace tessarune
