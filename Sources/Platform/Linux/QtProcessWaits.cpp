#include "Platform/Linux/QtProcessWaits.hpp"

#include "Platform/ProcessRunner.hpp"

#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

namespace tessarune {

void keepCapped(QByteArray& kept, const QByteArray& chunk) {
    if (kept.size() < ProcessRunner::outputCap) {
        kept.append(chunk.left(ProcessRunner::outputCap - kept.size()));
    }
}

QCoro::Task<> nextProcessChange(QPointer<QProcess> process, std::chrono::milliseconds limit) {
    if (!process) {
        co_return;
    }
    QPromise<void> changed;
    changed.start();
    QFuture<void> future = changed.future();
    QObject context;
    // The slots take no arguments: a slot that took the signal's private tag would bind a reference
    // to nothing.
    const auto finish = [&changed, &future] {
        if (!future.isFinished()) {
            changed.finish();
        }
    };
    QObject::connect(process.data(), &QProcess::stateChanged, &context, finish);
    QObject::connect(process.data(), &QObject::destroyed, &context, finish);
    QTimer::singleShot(limit, &context, finish);
    co_await future;
}

} // namespace tessarune
