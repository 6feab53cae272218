#include "Platform/Linux/XdgDefaultBrowser.hpp"

#include "Core/Logging/AppLog.hpp"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

namespace tessarune {

XdgDefaultBrowser::XdgDefaultBrowser(QString program)
    : m_program(program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-settings")) : std::move(program)) {}

QCoro::Task<std::optional<QString>> XdgDefaultBrowser::defaultBrowserID() {
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable()) {
        AppLog::app().info(QStringLiteral("xdg-settings is not installed; the default browser is unknown"));
        co_return std::nullopt;
    }
    QProcess process;
    process.setProgram(m_program);
    process.setArguments({QStringLiteral("get"), QStringLiteral("default-web-browser")});
    process.setStandardInputFile(QProcess::nullDevice());
    auto coProcess = qCoro(process); // the wrapper must outlive the tasks it makes
    auto started = coProcess.start(QIODevice::ReadOnly, std::chrono::milliseconds(timeLimitMs));
    if (!co_await started) {
        AppLog::app().warning(QStringLiteral("%1 cannot be started: %2").arg(m_program, process.errorString()));
        co_return std::nullopt;
    }
    auto finished = coProcess.waitForFinished(std::chrono::milliseconds(timeLimitMs));
    if (!co_await finished) {
        process.kill();
        process.waitForFinished(1000);
        AppLog::app().warning(QStringLiteral("%1 gave no answer in time").arg(m_program));
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        co_return std::nullopt;
    }
    co_return desktopIDFromAnswer(process.readAllStandardOutput());
}

} // namespace tessarune
