#pragma once

#include "Core/Services/Boundaries/SystemActionServiceProtocol.hpp"

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace tessarune {

class KeepAwakeController;
class ProcessRunner;

// Carries out the system actions with the desktop's own tools and services: systemctl,
// xdg-screensaver, gio, pactl and gsettings; log out through the session manager that is running
// (never by ending the login session); lock through a screen locker on the session bus, else
// through logind when a locker marks the session locked; keep-awake through its controller.
// Every failure throws SystemActionError::executionFailed naming the action, keep-awake's included.
class SystemActionService final : public SystemActionServiceProtocol {
public:
    struct Config {
        // Absolute paths; empty when missing.
        QString systemctl;
        QString loginctl;
        QString xdgScreensaver;
        QString gio;
        QString pactl;
        QString gsettings;
        // The login session to lock through logind; empty: the caller's.
        QString sessionId;
        std::chrono::milliseconds toolLimit{15000};
        // How long logind's locker is given to mark the session locked.
        std::chrono::milliseconds lockConfirmLimit{3000};
        // Where the session managers and screen lockers are asked.
        QDBusConnection bus = QDBusConnection::sessionBus();
    };

    SystemActionService(std::shared_ptr<ProcessRunner> processes, std::shared_ptr<KeepAwakeController> keepAwake,
                        Config config);

    // The tools found in PATH and $XDG_SESSION_ID.
    static Config liveConfig();

    QCoro::Task<> perform(SystemOp op) override;

private:
    std::shared_ptr<ProcessRunner> m_processes;
    std::shared_ptr<KeepAwakeController> m_keepAwake;
    Config m_config;
};

} // namespace tessarune
