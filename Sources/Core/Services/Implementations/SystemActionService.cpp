#include "Core/Services/Implementations/SystemActionService.hpp"

#include "Core/Services/Implementations/KeepAwakeController.hpp"
#include "Data/Models/SystemActionError.hpp"
#include "Core/Services/Implementations/ToolOutput.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/MainThread.hpp"

namespace tessarune {

namespace {

// Runs the tool and throws when it does not succeed; returns its standard output.
QCoro::Task<QByteArray> runSystemTool(std::shared_ptr<ProcessRunner> processes, std::chrono::milliseconds limit,
                                      QString op, QString tool, QString toolName, QStringList arguments) {
    if (tool.isEmpty()) {
        throw SystemActionError::executionFailed(op, QStringLiteral("%1 is not installed.").arg(toolName));
    }
    auto running = processes->run(tool, arguments, limit);
    const ProcessResult result = co_await running;
    if (result.succeeded()) {
        co_return result.standardOutput;
    }
    if (!result.started) {
        throw SystemActionError::executionFailed(op, QStringLiteral("%1 could not be started.").arg(tool));
    }
    // The tool's own words, untrimmed; its status when it said nothing readable.
    const QString message = result.normalExit ? ToolOutput::strictUtf8(result.standardError).value_or(QString()) : QString();
    throw SystemActionError::executionFailed(op, ToolOutput::failureText(result, message));
}

QCoro::Task<> logOut(std::shared_ptr<ProcessRunner> processes, SystemActionService::Config c) {
    const QString name = toText(SystemOp::logout);
    const QString sessionId = c.sessionId.isEmpty() ? QStringLiteral("self") : c.sessionId;
    // The session manager asks about unsaved work before it ends the session. Only where there is
    // none (no gdbus, or nobody owns its name) is the login session ended directly: after a refusal,
    // a time-out while it asks, or any other answer, ending the session would lose that work.
    std::optional<SystemActionError> failure;
    try {
        auto asking = runSystemTool(processes, c.toolLimit, name, c.gdbus, QStringLiteral("gdbus"),
                                    {QStringLiteral("call"), QStringLiteral("--session"),
                                     QStringLiteral("--dest"), QStringLiteral("org.gnome.SessionManager"),
                                     QStringLiteral("--object-path"), QStringLiteral("/org/gnome/SessionManager"),
                                     QStringLiteral("--method"), QStringLiteral("org.gnome.SessionManager.Logout"),
                                     QStringLiteral("0")});
        co_await asking;
        co_return;
    } catch (const SystemActionError& error) {
        failure = error;
    }
    const QString& message = failure->message();
    const bool noSessionManager = c.gdbus.isEmpty() || message.endsWith(QStringLiteral("could not be started."))
        || message.contains(QStringLiteral("ServiceUnknown")) || message.contains(QStringLiteral("NameHasNoOwner"));
    if (!noSessionManager) {
        throw *failure;
    }
    auto ending = runSystemTool(processes, c.toolLimit, name, c.loginctl, QStringLiteral("loginctl"),
                                {QStringLiteral("terminate-session"), sessionId});
    co_await ending;
}

QCoro::Task<> toggleColorScheme(std::shared_ptr<ProcessRunner> processes, SystemActionService::Config c) {
    const QString name = toText(SystemOp::darkModeToggle);
    const QString schema = QStringLiteral("org.gnome.desktop.interface");
    const QString key = QStringLiteral("color-scheme");
    auto reading = runSystemTool(processes, c.toolLimit, name, c.gsettings, QStringLiteral("gsettings"),
                                 {QStringLiteral("get"), schema, key});
    const QByteArray current = co_await reading;
    const bool dark = current.trimmed() == "'prefer-dark'";
    auto writing = runSystemTool(processes, c.toolLimit, name, c.gsettings, QStringLiteral("gsettings"),
                                 {QStringLiteral("set"), schema, key, dark ? QStringLiteral("default") : QStringLiteral("prefer-dark")});
    co_await writing;
}

} // namespace

SystemActionService::SystemActionService(std::shared_ptr<ProcessRunner> processes,
                                         std::shared_ptr<KeepAwakeController> keepAwake, Config config)
    : m_processes(std::move(processes))
    , m_keepAwake(std::move(keepAwake))
    , m_config(std::move(config)) {}

SystemActionService::Config SystemActionService::liveConfig() {
    Config config;
    config.systemctl = ProcessRunner::findProgram(QStringLiteral("systemctl"));
    config.loginctl = ProcessRunner::findProgram(QStringLiteral("loginctl"));
    config.xdgScreensaver = ProcessRunner::findProgram(QStringLiteral("xdg-screensaver"));
    config.gio = ProcessRunner::findProgram(QStringLiteral("gio"));
    config.gdbus = ProcessRunner::findProgram(QStringLiteral("gdbus"));
    config.pactl = ProcessRunner::findProgram(QStringLiteral("pactl"));
    config.gsettings = ProcessRunner::findProgram(QStringLiteral("gsettings"));
    config.sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    return config;
}

QCoro::Task<> SystemActionService::perform(SystemOp op) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    const QString name = toText(op);
    // Copied: the work below outlives a service that goes meanwhile.
    const Config c = m_config;
    const std::shared_ptr<ProcessRunner> processes = m_processes;
    const auto runTool = [&](QString tool, const char* toolName, QStringList arguments) {
        return runSystemTool(processes, c.toolLimit, name, std::move(tool), QString::fromLatin1(toolName), std::move(arguments));
    };
    switch (op) {
    case SystemOp::sleep: {
        auto running = runTool(c.systemctl, "systemctl", {QStringLiteral("suspend")});
        co_await running;
        co_return;
    }
    case SystemOp::lockScreen: {
        auto running = runTool(c.loginctl, "loginctl", {QStringLiteral("lock-session")});
        co_await running;
        co_return;
    }
    case SystemOp::screensaver: {
        auto running = runTool(c.xdgScreensaver, "xdg-screensaver", {QStringLiteral("activate")});
        co_await running;
        co_return;
    }
    case SystemOp::emptyTrash: {
        auto running = runTool(c.gio, "gio", {QStringLiteral("trash"), QStringLiteral("--empty")});
        co_await running;
        co_return;
    }
    case SystemOp::logout: {
        auto running = logOut(processes, c);
        co_await running;
        co_return;
    }
    case SystemOp::muteToggle: {
        auto running = runTool(c.pactl, "pactl",
                               {QStringLiteral("set-sink-mute"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("toggle")});
        co_await running;
        co_return;
    }
    case SystemOp::darkModeToggle: {
        auto running = toggleColorScheme(processes, c);
        co_await running;
        co_return;
    }
    case SystemOp::keepAwakeToggle: {
        const std::shared_ptr<KeepAwakeController> keepAwake = m_keepAwake;
        auto toggling = keepAwake->toggle();
        const QString failure = co_await toggling;
        if (!failure.isEmpty()) {
            throw SystemActionError::executionFailed(name, failure);
        }
        co_return;
    }
    }
    throw SystemActionError::unsupported(name);
}

} // namespace tessarune
