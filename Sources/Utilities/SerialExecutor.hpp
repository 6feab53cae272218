#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

namespace tessarune {

struct SerialExecutorOptions {
    // How long the worker waits for more work before its thread ends; the next job starts a new one.
    std::chrono::milliseconds linger{1000};
    // Keeps one thread for the executor's whole life, for thread-bound state that cannot be reopened.
    bool keepsThread = false;
    // Runs on the worker just before its thread ends, in order with the jobs: drops thread-bound state
    // (a database connection) so that the next thread opens its own.
    std::function<void()> beforeThreadEnds;
};

// Runs submitted operations one at a time, in submission order, on a worker thread of its own that
// starts with the first job and ends once the executor has been idle for a while (see
// SerialExecutorOptions), so that an idle program holds no waiting threads.
// Results come back as QFutures (run) or tasks (call); awaiting either (QCoro) resumes on the
// awaiting thread. An exception thrown by an operation is carried along and rethrown on await.
// With g++ 12 a temporary lambda inside a co_await expression can be destroyed twice: use call(),
// whose task owns the operation, and keep the task in a named local before awaiting it. Likewise
// `co_return member;` can move out of the member: copy it to a local first.
class SerialExecutor {
public:
    explicit SerialExecutor(const QString& name);
    SerialExecutor(const QString& name, SerialExecutorOptions options);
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
    // The worker thread now, or null while the executor is idle without one.
    QThread* thread() const;

    // Runs what is already queued, then lets the worker thread end now (beforeThreadEnds included)
    // and returns once it has; the next job starts a new one. An executor that keeps its thread only
    // runs what is queued. Never from one of its own jobs.
    void finish();

    struct Core;

private:
    void post(std::function<void()> job);

    std::shared_ptr<Core> m_core; // shared with a group that finishes it
};

// The serial executors made on one thread while a `Collecting` of the group lives there: their
// owner ends the work of all of them at once, so that none it made is forgotten (the composition
// root's stores, before the process ends). The group does not keep an executor alive.
class SerialExecutorGroup {
public:
    SerialExecutorGroup();
    ~SerialExecutorGroup();
    SerialExecutorGroup(const SerialExecutorGroup&) = delete;
    SerialExecutorGroup& operator=(const SerialExecutorGroup&) = delete;

    struct State;

    // While it lives, each executor made on this thread joins `group`.
    class Collecting {
    public:
        explicit Collecting(SerialExecutorGroup& group);
        ~Collecting();
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;

    private:
        std::shared_ptr<State>* m_previous;
    };

    // SerialExecutor::finish() on every executor of the group still alive; returns once each has
    // run what was queued and its thread has ended.
    void finishAll();
    // How many executors of the group still alive hold a worker thread now.
    int working() const;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tessarune
