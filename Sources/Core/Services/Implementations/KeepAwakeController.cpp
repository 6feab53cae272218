#include "Core/Services/Implementations/KeepAwakeController.hpp"

#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/MainThread.hpp"
#include "Utilities/SerialSection.hpp"

#include <QCoreApplication>

namespace tessarune {

struct KeepAwakeController::State {
    std::shared_ptr<ProcessRunner> processes;
    Config config;
    SerialSection turns;
    std::shared_ptr<HeldProcess> held;
    bool stopped = false;
};

KeepAwakeController::KeepAwakeController(std::shared_ptr<ProcessRunner> processes, Config config)
    : m_state(std::make_shared<State>()) {
    m_state->processes = std::move(processes);
    m_state->config = std::move(config);
}

KeepAwakeController::~KeepAwakeController() {
    stop();
}

KeepAwakeController::Config KeepAwakeController::liveConfig() {
    Config config;
    config.inhibitTool = ProcessRunner::findProgram(QStringLiteral("systemd-inhibit"));
    config.tailTool = ProcessRunner::findProgram(QStringLiteral("tail"));
    config.ownPid = QCoreApplication::applicationPid();
    return config;
}

bool KeepAwakeController::isActive() const {
    return m_state->held && m_state->held->isRunning();
}

void KeepAwakeController::stop() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    m_state->stopped = true;
    if (m_state->held) {
        m_state->held->end();
        m_state->held.reset();
    }
}

QCoro::Task<QString> KeepAwakeController::toggle() {
    TESSARUNE_ASSERT_MAIN_THREAD();
    return toggleIn(m_state);
}

QCoro::Task<QString> KeepAwakeController::toggleIn(std::shared_ptr<State> state) {
    auto entering = state->turns.enter();
    SerialSection::Turn turn = co_await entering;
    if (state->held && state->held->isRunning()) {
        state->held->end();
        state->held.reset();
        co_return QString();
    }
    // One that ended by itself (killed from outside) is simply replaced.
    state->held.reset();
    const Config& config = state->config;
    if (state->stopped) {
        co_return QStringLiteral("Keep-awake has been stopped.");
    }
    if (config.inhibitTool.isEmpty()) {
        co_return QStringLiteral("systemd-inhibit is not installed.");
    }
    if (config.tailTool.isEmpty()) {
        co_return QStringLiteral("tail is not installed.");
    }
    const QStringList arguments{
        QStringLiteral("--what=idle:sleep"),
        QStringLiteral("--who=Tessarune"),
        QStringLiteral("--why=Keep awake is on"),
        QStringLiteral("--mode=block"),
        // The held command ends by itself once this program has ended.
        config.tailTool,
        QStringLiteral("--pid=%1").arg(config.ownPid),
        QStringLiteral("-f"),
        QStringLiteral("/dev/null"),
    };
    auto starting = state->processes->startHeld(config.inhibitTool, arguments);
    const HeldStart start = co_await starting;
    if (!start.process) {
        co_return start.failure.isEmpty() ? QStringLiteral("systemd-inhibit could not be started.") : start.failure;
    }
    auto settling = start.process->waitForEnd(config.settle);
    const bool endedAtOnce = co_await settling;
    if (endedAtOnce) {
        const QString message = ToolOutput::strictUtf8(start.process->standardError()).value_or(QString()).trimmed();
        co_return message.isEmpty() ? QStringLiteral("systemd-inhibit ended at once (exit %1).").arg(start.process->exitCode())
                                    : message;
    }
    if (state->stopped) {
        start.process->end();
        co_return QStringLiteral("Keep-awake has been stopped.");
    }
    state->held = start.process;
    co_return QString();
}

} // namespace tessarune
