#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace tessarune {

// Runs submitted operations one at a time, in submission order, on one dedicated worker thread.
// Results come back as QFutures (run) or tasks (call); awaiting either (QCoro) resumes on the
// awaiting thread. An exception thrown by an operation is carried along and rethrown on await.
// With g++ 12 a temporary lambda inside a co_await expression can be destroyed twice: use call(),
// whose task owns the operation, and keep the task in a named local before awaiting it. Likewise
// `co_return member;` can move out of the member: copy it to a local first.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& name);
    ~SerialExecutor(); // runs what is already queued, then stops the thread
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F>
    auto run(F&& operation) -> QFuture<std::invoke_result_t<std::decay_t<F>&>> {
        using R = std::invoke_result_t<std::decay_t<F>&>;
        auto promise = std::make_shared<QPromise<R>>();
        auto fn = std::make_shared<std::decay_t<F>>(std::forward<F>(operation));
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, fn]() {
            try {
                if constexpr (std::is_void_v<R>) {
                    (*fn)();
                } else {
                    promise->addResult((*fn)());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // The task owns `operation` (moved in once, dropped on the calling thread when the task ends).
    // Usage: `auto job = executor.call([..] { .. }); co_await job;`
    template <class F>
    auto call(F operation) -> QCoro::Task<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        auto future = run(std::ref(operation)); // `operation` lives in this frame until the job has run
        if constexpr (std::is_void_v<R>) {
            co_await future;
        } else {
            co_return co_await future;
        }
    }

    // True when called from this executor's worker thread.
    bool isCurrent() const;
    QThread* thread() const { return m_thread.get(); }

private:
    void post(std::function<void()> job);

    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr;
};

} // namespace tessarune
