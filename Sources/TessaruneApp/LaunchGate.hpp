#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessarune {

class SingleInstanceLock;

// The first step of a launch, taken before any application object or display connection exists:
// one copy per data folder. A later launch only asks the running copy to open its Settings window
// and ends, so it pays for neither the toolkit's set-up nor the X connection.
class LaunchGate {
public:
    struct Steps {
        // Asks the copy that holds the lock to reopen; true once it has heard.
        std::function<bool(const QString& lockPath)> askRunningCopy;
        // This copy runs, the lock held for it; answers the exit status.
        std::function<int(SingleInstanceLock& lock)> run;
    };

    // The exit status of this launch.
    static int launch(const QStringList& arguments, SingleInstanceLock& lock, const Steps& steps);
};

} // namespace tessarune
