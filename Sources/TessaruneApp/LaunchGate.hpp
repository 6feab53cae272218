#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace tessarune {

class SingleInstanceLock;

// The first step of a launch, taken before any application object or display connection exists:
// one copy per data folder. A later launch only asks the running copy to open its Settings window
// and ends, so it pays for neither the toolkit's set-up nor the X connection. A copy that holds the
// lock but does not answer yet (one still starting, or one ending) is waited for, within a bound, and
// the launch says so within a second: asked again until it answers, or, once it has ended, this copy
// runs. Another program holding the lock is named as such.
class LaunchGate {
public:
    struct Steps {
        // Asks the copy that holds the lock to reopen; true once it has heard.
        std::function<bool(const QString& lockPath)> askRunningCopy;
        // This copy runs, the lock held for it; answers the exit status.
        std::function<int(SingleInstanceLock& lock)> run;
        // The name of a running process (as ps shows it); none once it has ended. A copy of this
        // program is "tessarune"; another holder of the lock is not waited for.
        std::function<std::optional<QString>(qint64 pid)> processName = processNameOf;
        // How long a copy that does not answer yet is waited for: longer than a start, and than a
        // quit, which its watchdog ends 30 s after the event loop.
        std::chrono::milliseconds waitLimit = std::chrono::seconds(45);
        std::chrono::milliseconds pause = std::chrono::milliseconds(100);
        // How long an ask goes unanswered before the launch says, on its terminal, that it waits.
        std::chrono::milliseconds sayWaitingAfter = std::chrono::seconds(1);
    };

    // The exit status of this launch.
    static int launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps);

    static std::optional<QString> processNameOf(qint64 pid);
};

} // namespace tessarune
