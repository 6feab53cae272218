#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarune {

class ProcessRunner;

// Restarting the program, the one way it restarts itself (newly available input permissions take
// effect in a new process). The running copy starts a new copy of its executable, detached, with
// its own arguments plus a marker naming its process id, and quits only once that copy has started.
// The new copy calls waitForPreviousCopy() early in main, before it takes the single-instance lock,
// so that the lock is free when it asks for it and exactly one copy runs afterwards.
class AppRelauncher {
public:
    static constexpr QStringView markerPrefix = u"--relaunched-from=";

    using Quit = std::function<void()>;
    // Tells the user that the restart failed; the text says why.
    using Alert = std::function<void(const QString& message)>;

    AppRelauncher(std::shared_ptr<ProcessRunner> processes, QString program, QStringList arguments, qint64 pid,
                  Quit quit, Alert alert);

    // For this process: its executable, its arguments, its id, the program's own way out (`quit`) and
    // a non-blocking alert box.
    static std::shared_ptr<AppRelauncher> forThisProcess(std::shared_ptr<ProcessRunner> processes, Quit quit);

    // Starts the new copy and, when it started, quits. When it could not start, this copy stays, the
    // reason is logged and shown. Answers whether the new copy started.
    bool relaunch();

    // The new copy's arguments: `arguments` (without the program) with any earlier marker left out,
    // then the marker for `pid`.
    static QStringList relaunchArguments(const QStringList& arguments, qint64 pid);
    // The process named by a marker among `arguments`; none without a well-formed one.
    static std::optional<qint64> markerPid(const QStringList& arguments);

    // Called early in main with the program's arguments. When this copy was started by a relaunch,
    // waits (polling every 20 ms, at most `limit`) until the copy that started it has ended.
    // Answers false only when that copy was still running at the limit.
    static bool waitForPreviousCopy(const QStringList& arguments,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10),
                                    const std::function<bool(qint64)>& isRunning = processRunning);
    // The process exists and has not ended (a finished process not yet reaped counts as ended).
    static bool processRunning(qint64 pid);

private:
    std::shared_ptr<ProcessRunner> m_processes;
    QString m_program;
    QStringList m_arguments;
    qint64 m_pid;
    Quit m_quit;
    Alert m_alert;
};

} // namespace tessarune
