#pragma once

#include <QFuture>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace tessarune {

// Awaits `future` and moves its result out. Awaiting a QFuture directly copies the result on the
// awaiting thread, which for a whole store's contents is a block of the main thread. The future's
// exception is rethrown.
template <class T>
QCoro::Task<T> movedResult(QFuture<T> future) {
    QFuture<void> finished(future);
    co_await finished;
    co_return future.takeResult();
}

} // namespace tessarune
