#include "TessaruneApp/LaunchGate.hpp"

#include "TessaruneApp/SelfTests.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"
#include "Utilities/SingleInstanceLock.hpp"

namespace tessarune {

int LaunchGate::launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps) {
    switch (lock.acquire()) {
    case SingleInstanceLock::Outcome::acquired:
        return steps.run(lock);
    case SingleInstanceLock::Outcome::heldByAnotherProcess: {
        if (SelfTestChoice::parse(arguments)) {
            AppLog::app().error(
                QStringLiteral("A self-test cannot run while another copy of Tessarune runs on the same data folder"));
            return 2;
        }
        const QString running = lock.holderPid() > 0
                                    ? QStringLiteral("Tessarune is already running (process %1)").arg(lock.holderPid())
                                    : QStringLiteral("Tessarune is already running");
        TimingMarks::mark("asking the running copy");
        if (steps.askRunningCopy(lock.path())) {
            TimingMarks::mark("running copy answered");
            AppLog::app().notice(running + QStringLiteral("; it opens its Settings window"));
            return 0;
        }
        AppLog::app().error(running + QStringLiteral(" but did not answer"));
        return 1;
    }
    case SingleInstanceLock::Outcome::failed:
        break;
    }
    AppLog::app().error(QStringLiteral("Cannot take the lock file %1; this copy exits").arg(lock.path()));
    return 1;
}

} // namespace tessarune
