#include "Utilities/SerialExecutor.hpp"
#include "Utilities/WorkersEnded.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace tessarune {

namespace {

std::mutex whenAllEndedMutex;
std::function<void()> whenAllEnded;
std::atomic<int> workingExecutors{0};

void workerEnded() {
    if (workingExecutors.fetch_sub(1) != 1) {
        return;
    }
    std::function<void()> hook;
    {
        std::lock_guard lock(whenAllEndedMutex);
        hook = whenAllEnded;
    }
    if (hook && QCoreApplication::instance() != nullptr) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(hook), Qt::QueuedConnection);
    }
}

} // namespace

void setWhenAllWorkersEnded(std::function<void()> hook) {
    std::lock_guard lock(whenAllEndedMutex);
    whenAllEnded = std::move(hook);
}

SerialExecutor::SerialExecutor(const QString& name)
    : SerialExecutor(name, SerialExecutorOptions{}) {}

SerialExecutor::SerialExecutor(const QString& name, SerialExecutorOptions options)
    : m_name(name)
    , m_options(std::move(options)) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The worker runs every job already queued before it leaves.
    if (m_thread) {
        m_thread->wait();
    }
}

bool SerialExecutor::isCurrent() const {
    std::lock_guard lock(m_mutex);
    return m_thread && QThread::currentThread() == m_thread.get();
}

QThread* SerialExecutor::thread() const {
    std::lock_guard lock(m_mutex);
    return m_working ? m_thread.get() : nullptr;
}

void SerialExecutor::post(std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (m_working) {
        lock.unlock();
        m_wake.notify_one();
        return;
    }
    // The previous worker has left work() and no longer takes the mutex: let it end before the next
    // starts, so that two never run this executor's jobs.
    if (m_thread) {
        m_thread->wait();
    }
    m_thread.reset(QThread::create([this] { work(); }));
    m_thread->setObjectName(m_name);
    m_working = true;
    ++workingExecutors;
    m_thread->start();
}

void SerialExecutor::work() {
    std::unique_lock lock(m_mutex);
    const auto hasWork = [this] { return !m_jobs.empty() || m_stopping; };
    for (;;) {
        if (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what it captured goes before the next job starts
            lock.lock();
            continue;
        }
        if (!m_stopping) {
            if (m_options.keepsThread) {
                m_wake.wait(lock, hasWork);
                continue;
            }
            if (m_wake.wait_for(lock, m_options.linger, hasWork)) {
                continue;
            }
        }
        if (m_options.beforeThreadEnds) {
            lock.unlock();
            m_options.beforeThreadEnds();
            lock.lock();
            if (!m_jobs.empty()) {
                continue;
            }
        }
        m_working = false;
        lock.unlock();
        workerEnded();
        return;
    }
}

} // namespace tessarune
