#include "TessaruneApp/LaunchGate.hpp"

#include "TessaruneApp/SelfTests.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/SingleInstanceLock.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace tessarune {

bool LaunchGate::isCopyOfThisProgram(qint64 pid) {
    // The program names its main thread so (in main), as ps and killall show it.
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    return pid > 0 && name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "tessarune";
}

int LaunchGate::launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps) {
    QElapsedTimer waiting;
    bool waitSaid = false;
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
        const qint64 holder = lock.holderPid();
        const QString running = holder > 0 ? QStringLiteral("Tessarune is already running (process %1)").arg(holder)
                                           : QStringLiteral("Tessarune is already running");
        if (!waiting.isValid()) {
            TimingMarks::mark("asking the running copy");
            waiting.start();
        }
        if (steps.askRunningCopy(lock.path())) {
            TimingMarks::mark("running copy answered");
            AppLog::app().notice(running + QStringLiteral("; it opens its Settings window"));
            return 0;
        }
        // A copy that has just taken the lock may not have written its process id yet.
        const bool mayBeACopy = holder <= 0 || steps.isCopy(holder);
        if (!mayBeACopy || waiting.elapsed() >= steps.waitLimit.count()) {
            AppLog::app().error(running + QStringLiteral(" but did not answer"));
            return 1;
        }
        if (!waitSaid) {
            waitSaid = true;
            AppLog::app().notice(running + QStringLiteral(" and does not answer yet (starting or ending); waiting for it"));
        }
        QThread::msleep(static_cast<unsigned long>(steps.pause.count()));
    }
}

} // namespace tessarune
