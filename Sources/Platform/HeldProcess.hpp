#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace tessarune {

// A child process that runs until it is told to end (a lock held for as long as it lives).
// Its standard input and output are the null device; its standard error is kept up to a cap.
// Main thread only.
class HeldProcess {
public:
    virtual ~HeldProcess() = default;

    virtual bool isRunning() const = 0;
    // The exit status once it has ended by itself; -1 while running or after a signal.
    virtual int exitCode() const = 0;
    // The start of what it wrote to standard error so far.
    virtual QByteArray standardError() const = 0;
    // Returns true once it has ended, false when `limit` passed first.
    virtual QCoro::Task<bool> waitForEnd(std::chrono::milliseconds limit) = 0;
    // Asks it to end and kills it if it has not after a short grace; does not wait.
    virtual void end() = 0;
};

// What came of starting a held process: the process, or why it did not start.
struct HeldStart {
    std::shared_ptr<HeldProcess> process;
    QString failure;
};

} // namespace tessarune
