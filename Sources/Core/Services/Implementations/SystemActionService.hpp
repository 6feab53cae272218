#pragma once

#include "Core/Services/Boundaries/SystemActionServiceProtocol.hpp"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace tessarune {

class KeepAwakeController;
class ProcessRunner;

// Carries out the system actions with the desktop's own tools: systemctl, loginctl, xdg-screensaver,
// gio, the session manager over gdbus, pactl and gsettings; keep-awake through its controller.
// Every failure throws SystemActionError::executionFailed naming the action, keep-awake's included.
class SystemActionService final : public SystemActionServiceProtocol {
public:
    struct Config {
        // Absolute paths; empty when missing.
        QString systemctl;
        QString loginctl;
        QString xdgScreensaver;
        QString gio;
        QString gdbus;
        QString pactl;
        QString gsettings;
        // The login session to end when the session manager does not answer; empty: the caller's.
        QString sessionId;
        std::chrono::milliseconds toolLimit{15000};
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
