#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/QtProcessWaits.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>
#include <QTimer>

#include <qcoro/qcoroprocess.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <utility>

namespace tessarune {

// The process groups of a runner's runs under way.
class ProcessGroups {
public:
    QSet<qint64> live;
};

namespace {

// How long a killed process is given to be reaped.
constexpr std::chrono::milliseconds reapLimit{2000};
// How long the quit waits for the runs it ended to see their processes go. The processes are killed,
// so this bounds only one that never goes; a loaded machine can take seconds to get the quit's loop
// round to the ends of the others, which the runs would otherwise leave behind.
constexpr std::chrono::milliseconds drainLimit{10000};

std::chrono::milliseconds remainingOf(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// Every process group of a run under way, whichever runner started it. Main thread only.
QSet<qint64>& everyLiveGroup() {
    static QSet<qint64> groups;
    return groups;
}

void killGroup(qint64 group) {
    if (group > 0) {
        ::kill(pid_t(-group), SIGKILL);
    }
}

// Runs with the application object's end, in main: no run outlives it.
void killEveryLiveGroup() {
    for (const qint64 group : std::as_const(everyLiveGroup())) {
        killGroup(group);
    }
    everyLiveGroup().clear();
}

// Holds a run's process group (its session leader's pid) while the run lasts: until then it is
// killed whole when its runner or the application object goes, or when the run's frame goes first.
class GroupHold {
public:
    explicit GroupHold(std::shared_ptr<ProcessGroups> groups)
        : m_groups(std::move(groups)) {}
    ~GroupHold() {
        kill();
        forget();
    }
    GroupHold(const GroupHold&) = delete;
    GroupHold& operator=(const GroupHold&) = delete;

    void hold(qint64 group) {
        static const bool endsWithTheApplication = [] {
            qAddPostRoutine(killEveryLiveGroup);
            return true;
        }();
        Q_UNUSED(endsWithTheApplication);
        if (group <= 0) {
            return;
        }
        m_group = group;
        m_groups->live.insert(group);
        everyLiveGroup().insert(group);
    }
    // Kills the group, unless its runner or the application object did already.
    void kill() const {
        if (m_group > 0 && everyLiveGroup().contains(m_group)) {
            killGroup(m_group);
        }
    }
    // The run is over: a program its leader left behind after ending by itself lives on, as a
    // launcher's do.
    void forget() {
        m_groups->live.remove(m_group);
        everyLiveGroup().remove(m_group);
        m_group = 0;
    }

private:
    std::shared_ptr<ProcessGroups> m_groups;
    qint64 m_group = 0;
};

// A run under way, from its start until it has its result. The application's quit ends every one:
// an event loop that is over would never resume a run left waiting, and its frame (with the
// coroutines awaiting it) would stay behind.
class PendingRun {
public:
    PendingRun(QProcess& process, const GroupHold& group)
        : m_process(process)
        , m_group(group) {
        endWithTheQuit();
        all().append(this);
    }
    ~PendingRun() {
        all().removeOne(this);
        if (all().isEmpty() && s_draining) {
            s_draining->quit();
        }
    }
    PendingRun(const PendingRun&) = delete;
    PendingRun& operator=(const PendingRun&) = delete;

    bool cancelled() const { return m_cancelled; }
    // True while the quit ends the runs: a run that one of them leads to does not start.
    static bool quitting() { return s_quitting; }

    // Taken by the program's own quit: the aboutToQuit leaves the runs alone, and once the quit has
    // ended them no run starts again. Given back, both as before.
    static void takeIntoTheProgramsQuit(bool taken) {
        s_takenByTheProgram = taken;
        s_quitting = false;
    }
    static int endForTheProgramsQuit() {
        const int count = endAll();
        s_quitting = s_takenByTheProgram;
        return count;
    }

private:
    // Kills every run's process and lets the runs resume, in an event loop of their own, until the
    // last has its (cancelled) result; answers how many there were.
    static int endAll() {
        const int count = int(all().size());
        if (count > 0) {
            s_quitting = true;
            for (PendingRun* run : QList<PendingRun*>(all())) {
                run->cancel();
            }
            QEventLoop loop;
            s_draining = &loop;
            QTimer::singleShot(drainLimit, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            s_draining = nullptr;
            if (!all().isEmpty()) {
                AppLog::app().warning(QStringLiteral("%1 runs of desktop tools did not end with the program").arg(all().size()));
            }
        }
        s_quitting = false;
        return count;
    }

    static QList<PendingRun*>& all() {
        static QList<PendingRun*> runs;
        return runs;
    }

    static void endWithTheQuit() {
        static QPointer<QCoreApplication> connected;
        if (QCoreApplication* application = QCoreApplication::instance(); application && connected != application) {
            connected = application;
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] {
                if (!s_takenByTheProgram) {
                    endAll();
                }
            });
        }
    }

    void cancel() {
        m_cancelled = true;
        m_group.kill();
        m_process.kill();
    }

    QProcess& m_process;
    const GroupHold& m_group;
    bool m_cancelled = false;
    static inline bool s_quitting = false;
    static inline QEventLoop* s_draining = nullptr;
    static inline bool s_takenByTheProgram = false;
};

} // namespace

namespace {

// One run: with pipes read as they fill and capped, or (for a launcher) with the null device and a
// temporary file, so that nothing the launcher leaves behind writes into a pipe that is gone.
// A program run for its answer (not a launcher) is the leader of a session of its own, held in
// `groups` while it runs, and ends with the program; a launcher's programs are meant to outlive it
// and stay where they are.
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, std::chrono::milliseconds timeLimit,
                                      bool launcher, std::shared_ptr<ProcessGroups> groups) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    ProcessResult result;
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
        AppLog::app().warning(QStringLiteral("Refused to run a program without an absolute path: \"%1\"").arg(program));
        co_return result;
    }
    if (PendingRun::quitting()) {
        result.cancelled = true;
        co_return result;
    }
    const QDeadlineTimer deadline(std::max(timeLimit, std::chrono::milliseconds(0)));

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    QTemporaryFile errorFile(QDir::tempPath() + QStringLiteral("/tessarune-launch-XXXXXX"));
    if (launcher) {
        if (!errorFile.open()) {
            AppLog::app().warning(QStringLiteral("%1 cannot be started: no temporary file for its messages").arg(program));
            co_return result;
        }
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(errorFile.fileName());
    } else {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [&process, &result] { keepCapped(result.standardOutput, process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [&process, &result] { keepCapped(result.standardError, process.readAllStandardError()); });
    }
    if (!launcher) {
        // Killed by the kernel when the program ends, however it ends: a program that is itself
        // killed cannot kill the run's group any more.
        process.setChildProcessModifier([program = ::getpid()] {
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != program) {
                ::kill(::getpid(), SIGKILL); // the program went before the line above
            }
        });
    }
    auto coProcess = qCoro(process); // the wrapper must outlive the tasks it makes
    GroupHold group(std::move(groups)); // after the process: a group left held is killed before it
    const PendingRun pending(process, group);
    process.start(QIODevice::ReadOnly);
    if (!launcher) {
        group.hold(process.processId());
    }
    // Waits for either outcome of the start: a program that cannot be executed ends it at once.
    while (process.state() == QProcess::Starting && !deadline.hasExpired()) {
        auto changing = nextProcessChange(&process, remainingOf(deadline));
        co_await changing;
    }
    // A quick program may have run and ended already; only a failed start counts as not started.
    const bool failedToStart = process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart;
    if (failedToStart || process.state() == QProcess::Starting) {
        if (!failedToStart) {
            result.timedOut = true;
            group.kill();
            process.kill();
            auto reaping = coProcess.waitForFinished(reapLimit);
            co_await reaping;
        } else {
            AppLog::app().warning(QStringLiteral("%1 cannot be started: %2").arg(program, process.errorString()));
        }
        group.forget();
        ProcessResult none;
        none.cancelled = pending.cancelled();
        co_return none;
    }
    result.started = true;

    auto finishing = coProcess.waitForFinished(remainingOf(deadline));
    const bool finished = co_await finishing;
    if (!finished && process.state() != QProcess::NotRunning) {
        result.timedOut = true;
        AppLog::app().warning(QStringLiteral("%1 gave no answer in time and was stopped").arg(program));
        group.kill();
        process.kill();
        auto reaping = coProcess.waitForFinished(reapLimit);
        co_await reaping;
    }
    group.forget();
    result.cancelled = pending.cancelled();
    result.normalExit = !result.cancelled && !result.timedOut && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.normalExit ? process.exitCode() : -1;
    if (launcher) {
        errorFile.seek(0);
        result.standardError = errorFile.read(ProcessRunner::outputCap);
    } else {
        keepCapped(result.standardOutput, process.readAllStandardOutput());
        keepCapped(result.standardError, process.readAllStandardError());
    }
    co_return result;
}

} // namespace

QtProcessRunner::QtProcessRunner()
    : m_groups(std::make_shared<ProcessGroups>()) {}

void QtProcessRunner::takeRunsIntoTheProgramsQuit(bool taken) {
    PendingRun::takeIntoTheProgramsQuit(taken);
}

int QtProcessRunner::endRunsForTheProgramsQuit() {
    return PendingRun::endForTheProgramsQuit();
}

QtProcessRunner::~QtProcessRunner() {
    // The runs resume (and end) on their own once their processes are gone; they never touch the runner.
    for (const qint64 group : std::as_const(m_groups->live)) {
        if (everyLiveGroup().remove(group)) {
            killGroup(group);
        }
    }
    m_groups->live.clear();
}

QCoro::Task<ProcessResult> QtProcessRunner::run(QString program, QStringList arguments,
                                                std::chrono::milliseconds timeLimit) {
    return runProcess(std::move(program), std::move(arguments), timeLimit, false, m_groups);
}

QCoro::Task<ProcessResult> QtProcessRunner::runLauncher(QString program, QStringList arguments,
                                                        std::chrono::milliseconds timeLimit) {
    return runProcess(std::move(program), std::move(arguments), timeLimit, true, m_groups);
}

QString QtProcessRunner::startDetached(QString program, QStringList arguments, QString workingDirectory) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
        AppLog::app().warning(QStringLiteral("Refused to start a program without an absolute path: \"%1\"").arg(program));
        return QStringLiteral("The program \"%1\" is not an absolute path.").arg(program);
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    // Not this program's own streams: a pipe there would break the started program when it goes.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        const QString reason = process.errorString();
        AppLog::app().warning(QStringLiteral("%1 cannot be started: %2").arg(program, reason));
        return reason.isEmpty() ? QStringLiteral("The program could not be started.") : reason;
    }
    return {};
}

} // namespace tessarune
