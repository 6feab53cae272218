/*
 * Restarts the program through a detached second process. The old process passes its own id to the
 * new one as an extra argument and quits after a successful start; the new process reads that id
 * and polls until the old one has gone or a limit has passed. That argument is all the two
 * processes share here, so relaunchArguments() and markerPid() must keep to the same format.
 */
#include "Features/Onboarding/AppRelauncher.hpp"

#include "DesignSystem/MessageBoxes.hpp"
#include "Platform/ProcessRunner.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>

#include <csignal>
#include <cerrno>

namespace tessarune {

AppRelauncher::AppRelauncher(std::shared_ptr<ProcessRunner> processes, QString program, QStringList arguments,
                             qint64 pid, Quit quit, Alert alert)
    : m_processes(std::move(processes))
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_pid(pid)
    , m_quit(std::move(quit))
    , m_alert(std::move(alert)) {}

std::shared_ptr<AppRelauncher> AppRelauncher::forThisProcess(std::shared_ptr<ProcessRunner> processes, Quit quit) {
    // The first argument is the program's own path, which is handed over separately; mid(1) drops
    // it so that the new copy does not get it twice.
    return std::make_shared<AppRelauncher>(
        std::move(processes), QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
        QCoreApplication::applicationPid(), std::move(quit),
        [](const QString& message) {
            // The message holds the system's reason and a path: the box never reads it as markup.
            auto* box = MessageBoxes::make(QMessageBox::Warning, L("再起動できませんでした", "relaunch failed title"),
                                           message);
            box->setStandardButtons(QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
}

bool AppRelauncher::relaunch() {
    // An empty string means the start succeeded, so a missing runner needs a text of its own to
    // count as a failure.
    const QString failure = m_processes ? m_processes->startDetached(m_program, relaunchArguments(m_arguments, m_pid), {})
                                        : QStringLiteral("no process runner");
    if (!failure.isEmpty()) {
        AppLog::app().error(QStringLiteral("Relaunch failed: %1 could not be started: %2").arg(m_program, failure));
        if (m_alert) {
            m_alert(L("Tessarune の新しいプロセスを起動できませんでした。このまま動作を続けます。", "relaunch failed") +
                    QStringLiteral("\n\n") + failure);
        }
        return false;
    }
    AppLog::app().info(QStringLiteral("Relaunching: a new copy started; this one quits"));
    if (m_quit) {
        m_quit();
    }
    return true;
}

QStringList AppRelauncher::relaunchArguments(const QStringList& arguments, qint64 pid) {
    QStringList result;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(markerPrefix)) {
            result << argument;
        }
    }
    // One marker may remain, as markerPid() takes the first valid one: with pid 4321,
    // "--relaunched-from=100 -v" becomes "-v --relaunched-from=4321".
    result << markerPrefix.toString() + QString::number(pid);
    return result;
}

std::optional<qint64> AppRelauncher::markerPid(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(markerPrefix)) {
            bool ok = false;
            const qint64 pid = argument.mid(markerPrefix.size()).toLongLong(&ok);
            // A malformed marker is passed over and the search goes on. Zero and negative numbers
            // are refused because kill() reads them as process groups.
            if (ok && pid > 0) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

bool AppRelauncher::waitForPreviousCopy(const QStringList& arguments, std::chrono::milliseconds limit,
                                        const std::function<bool(qint64)>& isRunning) {
    const auto pid = markerPid(arguments);
    // Waiting for its own id would last until the limit, since this process is itself running.
    if (!pid || *pid == QCoreApplication::applicationPid()) {
        return true;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (isRunning(*pid)) {
        if (elapsed.elapsed() >= limit.count()) {
            // The lock decides from here: if the old copy still holds it, this one leaves.
            AppLog::app().warning(QStringLiteral("Relaunch: process %1 has not ended after %2 ms")
                                      .arg(*pid)
                                      .arg(limit.count()));
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

bool AppRelauncher::processRunning(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
    // may not be signalled by this user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) {
        return false;
    }
    // An ended process that its parent has not reaped yet is a zombie: state "Z" after the name.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself contain ")", so the last one marks its end: in "4321 (a)
    // b) Z 1" the state is two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

} // namespace tessarune
