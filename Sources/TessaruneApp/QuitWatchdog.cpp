/*
 * Runs a one-shot deadline on its own thread, so it still fires when the main thread is stuck. The
 * quitting thread records its progress through a mutex-guarded string, which the waiting thread
 * copies out once the deadline passes. Disarming sets a flag under the same mutex, wakes the
 * waiter and joins it.
 */
#include "TessaruneApp/QuitWatchdog.hpp"

#include "TessaruneApp/ProgramQuit.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace tessarune {

QuitWatchdog::~QuitWatchdog() {
    disarm();
}

void QuitWatchdog::arm(std::chrono::milliseconds limit, Overrun overrun) {
    // The thread stays joinable until it is joined, so a second call neither extends the deadline
    // nor replaces the callback.
    if (m_thread.joinable()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, deadline, limit, overrun = std::move(overrun)] {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_until(lock, deadline, [this] { return m_disarmed; })) {
            return;
        }
        const QString step = m_lastStep;
        // Released before logging and the callback, so that either may take long or call back into
        // this object without deadlock.
        lock.unlock();
        const bool endsHere = !overrun;
        if (endsHere) {
            ::alarm(5);
        }
        ProgramQuit::log().error(QStringLiteral("Quit: not ended %1 ms after the event loop; the last step reached: %2; "
                                                "ending now")
                                     .arg(limit.count())
                                     .arg(step.isEmpty() ? QStringLiteral("none") : step));
        if (endsHere) {
            std::fflush(stderr);
            std::_Exit(1);
        }
        overrun(step);
    });
}

void QuitWatchdog::disarm() {
    {
        std::lock_guard lock(m_mutex);
        m_disarmed = true;
    }
    m_changed.notify_all();
    // A callback that disarms runs on this very thread, which cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void QuitWatchdog::reached(const QString& step) {
    std::lock_guard lock(m_mutex);
    m_lastStep = step;
}

} // namespace tessarune
