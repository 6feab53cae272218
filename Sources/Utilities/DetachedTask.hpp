#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace tessarune {

namespace detail {

void logDetachedFailure(const QString& what, const std::exception_ptr& error);

struct NoCompletion {};

template <class T, class Done>
QCoro::Task<> runDetached(QCoro::Task<T> task, QPointer<QObject> context, QString what, Done done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if constexpr (!std::is_same_v<Done, NoCompletion>) {
                if (context) {
                    done();
                }
            }
        } else {
            T value = co_await task;
            if constexpr (!std::is_same_v<Done, NoCompletion>) {
                if (context) {
                    done(std::move(value));
                }
            }
        }
    } catch (...) {
        logDetachedFailure(what, std::current_exception());
    }
}

} // namespace detail

// Lets `task` run on without an awaiting caller. What it throws is logged under `what` instead of
// vanishing with the task; `done` (optional) gets its result only while `context` still exists.
template <class T, class Done = detail::NoCompletion>
void startDetached(QObject* context, QCoro::Task<T> task, QString what, Done done = {}) {
    // The runner starts at once and frees itself when it ends.
    detail::runDetached(std::move(task), QPointer<QObject>(context), std::move(what), std::move(done));
}

} // namespace tessarune
