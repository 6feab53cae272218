#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace tessarune {

// Runs submitted operations one at a time, in submission order, on one dedicated worker thread.
// Results come back as QFutures; `co_await` on them (QCoro) resumes on the awaiting thread.
// An exception thrown by an operation is carried by its future and rethrown on await.
// With g++ 12, keep the future in a named local before `co_await`ing it when the operation is a
// lambda with captures that own memory: a temporary lambda inside a co_await expression can be
// destroyed twice.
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

    // True when called from this executor's worker thread.
    bool isCurrent() const;
    QThread* thread() const { return m_thread.get(); }

private:
    void post(std::function<void()> job);

    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr;
};

} // namespace tessarune
