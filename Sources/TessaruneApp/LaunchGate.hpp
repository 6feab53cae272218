#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace tessarune {

class SingleInstanceLock;

// The first step of a launch, taken before any application object or display connection exists:
// one copy per data folder. A later launch only asks the running copy to open its Settings window
// and ends, so it pays for neither the toolkit's set-up nor the X connection. A copy that holds the
// lock but does not answer yet (one still starting, or one ending) is waited for, within a bound:
// asked again until it answers, or, once it has ended, this copy runs.
class LaunchGate {
public:
    struct Steps {
        // Asks the copy that holds the lock to reopen; true once it has heard.
        std::function<bool(const QString& lockPath)> askRunningCopy;
        // This copy runs, the lock held for it; answers the exit status.
        std::function<int(SingleInstanceLock& lock)> run;
        // Whether the process is a copy of this program (by its name); another holder of the lock
        // that does not answer is not waited for.
        std::function<bool(qint64 pid)> isCopy = isCopyOfThisProgram;
        // How long a copy that does not answer yet is waited for: longer than a start, and than a
        // quit, which its watchdog ends 30 s after the event loop.
        std::chrono::milliseconds waitLimit = std::chrono::seconds(45);
        std::chrono::milliseconds pause = std::chrono::milliseconds(100);
    };

    // The exit status of this launch.
    static int launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps);

    static bool isCopyOfThisProgram(qint64 pid);
};

} // namespace tessarune
