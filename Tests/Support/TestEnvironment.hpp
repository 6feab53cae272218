#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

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

// Runs the event loop until the task has finished and returns its result (rethrowing its error).
template <class T>
T awaitTask(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Processes pending events (queued calls, timers that are due) a few times.
void drainEvents(int rounds = 3);

} // namespace tessarune::test
