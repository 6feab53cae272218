#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <exception>
#include <memory>
#include <functional>
#include <optional>
#include <type_traits>
#include <optional>
#include <type_traits>

namespace tessarune::test {

// Points every XDG base folder at a fresh temporary folder for each test.
class TemporaryXdgFolders : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

    // The temporary root of the running test.
    static QString root();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace detail {
// QCoro::waitFor never leaves its event loop when the task throws; the error is caught here instead.
template <class T>
QCoro::Task<std::optional<T>> captured(QCoro::Task<T> task, std::exception_ptr& error) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
        co_return std::nullopt;
    }
}
inline QCoro::Task<bool> captured(QCoro::Task<void> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}
} // namespace detail

// Runs the event loop until the task has finished and returns its result (rethrowing its error).
template <class T>
T awaitTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::captured(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

// Processes pending events (queued calls, timers that are due) a few times.
void drainEvents(int rounds = 3);
// Runs the event loop until `condition` holds; false when it did not within `timeoutMs`. The ceiling
// only bounds a failure, so it is generous: a loaded machine can take seconds for what is quick.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 60000);
// Waits until the work queued on the global thread pool and on the picture decodes' own (file reads
// and imports off the main thread) has finished, then lets what awaited it resume; false when it did not finish within `timeoutMs`.
bool awaitPoolWork(int timeoutMs = 60000);

} // namespace tessarune::test
