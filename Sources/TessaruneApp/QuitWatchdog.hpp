#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessarune {

// Bounds the way out once the event loop has ended: nothing else does, and signals are read only in
// the loops the quit runs. Armed, a thread of its own waits for `limit`; if the quit has not ended by
// then, it says the last step reached and ends the process. Disarmed (or destroyed) before that, it
// does nothing.
class QuitWatchdog {
public:
    // Told the last step reached instead of ending the process (tests). Without one the process
    // ends at once with status 1, running no exit handler (they could be what hangs), and within
    // seconds by SIGALRM should even the line that says so hang (a standard error nobody reads).
    using Overrun = std::function<void(const QString& lastStep)>;

    QuitWatchdog() = default;
    ~QuitWatchdog();
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

    void arm(std::chrono::milliseconds limit, Overrun overrun = {});
    void disarm();
    // The step the quit has reached, said if the limit passes.
    void reached(const QString& step);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    QString m_lastStep;
    std::thread m_thread;
};

} // namespace tessarune
