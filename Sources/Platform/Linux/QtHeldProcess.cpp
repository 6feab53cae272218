/*
 * Starts a program that keeps running beside this one until its holder lets go of it. startHeld()
 * waits until the start has succeeded or failed, then gives the QProcess to a QtHeldProcess. The
 * process object has no parent at first; end() or the handle's destructor passes it to
 * endHeldProcess(), which sees to its deletion. Standard error gathers in a buffer shared by the
 * handle and the signal handler, so it stays readable after the process object is gone.
 */
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/QtProcessWaits.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/MainThread.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace tessarune {

namespace {

// How long a held process that was asked to end is given before it is killed.
constexpr std::chrono::milliseconds heldEndGrace{2000};
// How long a start may take before it counts as failed.
constexpr std::chrono::milliseconds heldStartLimit{5000};

// Asks the process to end, kills it after the grace, and deletes it once it has ended (or with the
// application object, which kills it then).
void endHeldProcess(QProcess* process) {
    // A process that is already over emits no further finished signal, so waiting for one would
    // leave the object undeleted.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QPointer<QProcess> guarded(process);
    // The process is the timer's context object, so the kill is dropped if the process ends and is
    // deleted within the grace.
    QTimer::singleShot(heldEndGrace, process, [guarded] {
        if (guarded && guarded->state() != QProcess::NotRunning) {
            guarded->kill();
        }
    });
    process->terminate();
}

class QtHeldProcess final : public HeldProcess {
public:
    QtHeldProcess(QProcess* process, std::shared_ptr<QByteArray> standardError)
        : m_process(process)
        , m_standardError(std::move(standardError)) {}
    ~QtHeldProcess() override {
        if (m_process) {
            endHeldProcess(m_process);
        }
    }
    QtHeldProcess(const QtHeldProcess&) = delete;
    QtHeldProcess& operator=(const QtHeldProcess&) = delete;

    bool isRunning() const override { return m_process && m_process->state() == QProcess::Running; }

    int exitCode() const override {
        // -1 stands for still running, crashed and already let go alike; after end() it is the
        // answer even if the program exited with 0.
        if (!m_process || m_process->state() != QProcess::NotRunning || m_process->exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return m_process->exitCode();
    }

    QByteArray standardError() const override { return *m_standardError; }

    QCoro::Task<bool> waitForEnd(std::chrono::milliseconds limit) override {
        TESSARUNE_ASSERT_MAIN_THREAD();
        // Nothing of `this` is touched after the first suspension: the holder may drop it meanwhile.
        const QPointer<QProcess> process = m_process;
        const QDeadlineTimer deadline(std::max(limit, std::chrono::milliseconds(0)));
        // The state is tested again after each wait, since a wait can return without the process
        // having ended. A limit of zero or less gives the present state without suspending.
        while (process && process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
            auto changing = nextProcessChange(process, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
            co_await changing;
        }
        // A process object that was deleted meanwhile counts as ended.
        co_return !process || process->state() == QProcess::NotRunning;
    }

    void end() override {
        if (m_process) {
            endHeldProcess(m_process);
            // Keeps the destructor or a second end() from asking the same process to end again.
            m_process = nullptr;
        }
    }

private:
    QPointer<QProcess> m_process;
    std::shared_ptr<QByteArray> m_standardError;
};

} // namespace

QCoro::Task<HeldStart> QtProcessRunner::startHeld(QString program, QStringList arguments) {
    TESSARUNE_ASSERT_MAIN_THREAD();
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
        AppLog::app().warning(QStringLiteral("Refused to start a program without an absolute path: \"%1\"").arg(program));
        co_return HeldStart{nullptr, QStringLiteral("The program \"%1\" is not an absolute path.").arg(program)};
    }
    // Guarded, because the object can be deleted while the coroutine is suspended below; each
    // resumption has to test it before use.
    QPointer<QProcess> process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // The child must not outlive this program, even when it is killed: the kernel sends SIGTERM then.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    auto standardError = std::make_shared<QByteArray>();
    // The handler holds the buffer itself, as no handle exists yet during the start. The raw
    // pointer cannot dangle, because the connection goes with the process.
    QObject::connect(process.data(), &QProcess::readyReadStandardError, process.data(),
                     [standardError, raw = process.data()] {
                         keepCapped(*standardError, raw->readAllStandardError());
                     });
    process->start(QIODevice::ReadOnly);
    const QDeadlineTimer deadline(heldStartLimit);
    while (process && process->state() == QProcess::Starting && !deadline.hasExpired()) {
        auto changing = nextProcessChange(process, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        co_await changing;
    }
    if (!process) {
        co_return HeldStart{nullptr, QStringLiteral("%1 went away while starting.").arg(program)};
    }
    // A program that started and finished quickly is also NotRunning here, but without the
    // FailedToStart error, so it still yields a handle with its exit code.
    if (process->state() == QProcess::Starting
        || (process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)) {
        const QString reason = process->state() == QProcess::Starting ? QStringLiteral("%1 did not start in time.").arg(program)
                                                                       : process->errorString();
        AppLog::app().warning(QStringLiteral("%1 cannot be started: %2").arg(program, reason));
        endHeldProcess(process.data());
        co_return HeldStart{nullptr, reason};
    }
    // From here the handle is responsible for the process; an empty reason goes with success.
    co_return HeldStart{std::make_shared<QtHeldProcess>(process.data(), std::move(standardError)), QString()};
}

} // namespace tessarune
