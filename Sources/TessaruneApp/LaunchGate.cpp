#include "TessaruneApp/LaunchGate.hpp"

#include "TessaruneApp/ReopenRequest.hpp"
#include "TessaruneApp/SelfTests.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <future>

namespace tessarune {

namespace {

// The name the program gives its main thread (in main), as ps and killall show it.
constexpr char copyName[] = "tessarune";

} // namespace

std::optional<QString> LaunchGate::processNameOf(qint64 pid) {
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 0 || !name.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(name.readAll().trimmed());
}

int LaunchGate::launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps) {
    QElapsedTimer waiting;
    // The launcher says it first when it has waited already.
    bool waitSaid = qEnvironmentVariableIsSet(ReopenRequest::waitSaidVariable);
    qunsetenv(ReopenRequest::waitSaidVariable);
    for (;;) {
        switch (lock.acquire()) {
        case SingleInstanceLock::Outcome::acquired:
            if (waitSaid) {
                AppLog::app().notice(QStringLiteral("The copy that held the lock has ended; this one runs"));
            }
            return steps.run(lock);
        case SingleInstanceLock::Outcome::failed:
            AppLog::app().error(QStringLiteral("Cannot take the lock file %1; this copy exits").arg(lock.path()));
            return 1;
        case SingleInstanceLock::Outcome::heldByAnotherProcess:
            break;
        }
        if (SelfTestChoice::parse(arguments)) {
            AppLog::app().error(
                QStringLiteral("A self-test cannot run while another copy of Tessarune runs on the same data folder"));
            return 2;
        }
        if (!waiting.isValid()) {
            TimingMarks::mark("asking the running copy");
            waiting.start();
        }
        const qint64 holder = lock.holderPid();
        // A copy that has just taken the lock may not have written its process id yet; a holder that
        // has ended since lets the lock go.
        const std::optional<QString> holderName = holder > 0 ? steps.processName(holder) : std::nullopt;
        if (holderName && *holderName != QLatin1String(copyName)) {
            AppLog::app().error(QStringLiteral("The lock file %1 is held by another program (process %2, \"%3\"), not by a "
                                               "copy of Tessarune; this copy exits")
                                    .arg(lock.path())
                                    .arg(holder)
                                    .arg(*holderName));
            return 1;
        }
        const QString running = holder > 0 ? QStringLiteral("Tessarune is already running (process %1)").arg(holder)
                                           : QStringLiteral("Tessarune is already running");
        const auto sayWaiting = [&] {
            if (!waitSaid) {
                waitSaid = true;
                AppLog::app().notice(running + QStringLiteral(" and does not answer yet (starting or ending); waiting for it"));
            }
        };
        // Asked aside, so that a copy slow to answer is said to be waited for while the ask goes on.
        std::future<bool> asking = std::async(std::launch::async, [&] { return steps.askRunningCopy(lock.path()); });
        if (asking.wait_for(steps.sayWaitingAfter) != std::future_status::ready) {
            sayWaiting();
        }
        if (asking.get()) {
            TimingMarks::mark("running copy answered");
            AppLog::app().notice(running + QStringLiteral("; it opens its Settings window"));
            return 0;
        }
        if (waiting.elapsed() >= steps.waitLimit.count()) {
            AppLog::app().error(running + QStringLiteral(" but did not answer"));
            return 1;
        }
        sayWaiting();
        QThread::msleep(static_cast<unsigned long>(steps.pause.count()));
    }
}

} // namespace tessarune
