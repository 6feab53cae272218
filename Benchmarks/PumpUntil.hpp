#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>

#include <functional>

namespace tessarune::bench {

// Runs the event loop until the condition holds; false after the time limit.
inline bool pumpUntil(const std::function<bool()>& condition, int limitMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Checks the condition every `pause` without running the event loop, until it holds; false after
// the time limit. For conditions outside this process (another program, the display).
inline bool sleepUntil(const std::function<bool()>& condition, int limitMs,
                       std::chrono::microseconds pause = std::chrono::milliseconds(10)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QThread::usleep(static_cast<unsigned long>(pause.count()));
    }
    return true;
}

} // namespace tessarune::bench
