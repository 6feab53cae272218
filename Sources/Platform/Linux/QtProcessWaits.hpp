#pragma once

#include <QByteArray>
#include <QPointer>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace tessarune {

// Appends to `kept` what fits under ProcessRunner::outputCap; the rest is dropped.
void keepCapped(QByteArray& kept, const QByteArray& chunk);

// Returns when the process changes state or is deleted, or when the time is up (whichever is first).
QCoro::Task<> nextProcessChange(QPointer<QProcess> process, std::chrono::milliseconds limit);

} // namespace tessarune
