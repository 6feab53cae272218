#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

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

} // namespace tessarune::bench
