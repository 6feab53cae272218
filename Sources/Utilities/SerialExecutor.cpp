#include "Utilities/SerialExecutor.hpp"
#include "Utilities/WorkersEnded.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <future>
#include <vector>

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

int workingSerialExecutors() {
    return workingExecutors.load();
}

struct SerialExecutor::Core {
    Core(const QString& name, SerialExecutorOptions options)
        : name(name)
        , options(std::move(options)) {}
    ~Core() {
        if (thread) {
            thread->wait(); // ended already: the executor waited for it
        }
    }

    void post(std::function<void()> job);
    void work();
    void finish();

    const QString name;
    const SerialExecutorOptions options;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable left; // the worker has left work()
    std::deque<std::function<void()>> jobs;
    std::unique_ptr<QThread> thread; // replaced only once the previous one has left work()
    bool working = false;            // a thread is inside work()
    bool stopping = false;
    bool leaveWhenIdle = false; // a finish waits: the worker ends once the queue is empty
};

void SerialExecutor::Core::post(std::function<void()> job) {
    std::unique_lock lock(mutex);
    jobs.push_back(std::move(job));
    if (working) {
        lock.unlock();
        wake.notify_one();
        return;
    }
    // The previous worker has left work() and no longer takes the mutex: let it end before the next
    // starts, so that two never run this executor's jobs.
    if (thread) {
        thread->wait();
    }
    thread.reset(QThread::create([this] { work(); }));
    thread->setObjectName(name);
    working = true;
    ++workingExecutors;
    thread->start();
}

void SerialExecutor::Core::work() {
    std::unique_lock lock(mutex);
    const auto leaving = [this] { return stopping || (leaveWhenIdle && !options.keepsThread); };
    const auto hasWork = [&] { return !jobs.empty() || leaving(); };
    for (;;) {
        if (!jobs.empty()) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // what it captured goes before the next job starts
            lock.lock();
            continue;
        }
        if (!leaving()) {
            if (options.keepsThread) {
                wake.wait(lock, hasWork);
                continue;
            }
            if (wake.wait_for(lock, options.linger, hasWork)) {
                continue;
            }
        }
        if (options.beforeThreadEnds) {
            lock.unlock();
            options.beforeThreadEnds();
            lock.lock();
            if (!jobs.empty()) {
                continue;
            }
        }
        working = false;
        left.notify_all();
        lock.unlock();
        workerEnded();
        return;
    }
}

void SerialExecutor::Core::finish() {
    if (options.keepsThread) {
        // Its thread holds what cannot be opened again: only what is queued is waited for.
        std::promise<void> ran;
        std::future<void> done = ran.get_future();
        post([&ran] { ran.set_value(); });
        done.wait();
        return;
    }
    std::unique_lock lock(mutex);
    if (working) {
        leaveWhenIdle = true;
        wake.notify_all();
        left.wait(lock, [this] { return !working; });
        leaveWhenIdle = false;
    }
    // Past work(), the worker no longer takes the mutex.
    if (thread) {
        thread->wait();
    }
}

SerialExecutor::SerialExecutor(const QString& name)
    : SerialExecutor(name, SerialExecutorOptions{}) {}

namespace {

// The group collecting on this thread, if any.
thread_local std::shared_ptr<SerialExecutorGroup::State>* collecting = nullptr;

} // namespace

struct SerialExecutorGroup::State {
    std::mutex mutex;
    std::vector<std::weak_ptr<SerialExecutor::Core>> members;
};

SerialExecutor::SerialExecutor(const QString& name, SerialExecutorOptions options)
    : m_core(std::make_shared<Core>(name, std::move(options))) {
    if (collecting != nullptr) {
        SerialExecutorGroup::State& group = **collecting;
        std::lock_guard lock(group.mutex);
        group.members.push_back(m_core);
    }
}

SerialExecutor::~SerialExecutor() {
    Core& core = *m_core;
    {
        std::lock_guard lock(core.mutex);
        core.stopping = true;
    }
    core.wake.notify_all();
    // The worker runs every job already queued before it leaves.
    if (core.thread) {
        core.thread->wait();
    }
}

bool SerialExecutor::isCurrent() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->thread && QThread::currentThread() == m_core->thread.get();
}

QThread* SerialExecutor::thread() const {
    std::lock_guard lock(m_core->mutex);
    return m_core->working ? m_core->thread.get() : nullptr;
}

void SerialExecutor::finish() {
    m_core->finish();
}

void SerialExecutor::post(std::function<void()> job) {
    m_core->post(std::move(job));
}

SerialExecutorGroup::SerialExecutorGroup()
    : m_state(std::make_shared<State>()) {}

SerialExecutorGroup::~SerialExecutorGroup() = default;

SerialExecutorGroup::Collecting::Collecting(SerialExecutorGroup& group)
    : m_previous(collecting) {
    collecting = &group.m_state;
}

SerialExecutorGroup::Collecting::~Collecting() {
    collecting = m_previous;
}

void SerialExecutorGroup::finishAll() {
    std::vector<std::shared_ptr<SerialExecutor::Core>> alive;
    {
        std::lock_guard lock(m_state->mutex);
        std::erase_if(m_state->members, [](const std::weak_ptr<SerialExecutor::Core>& member) { return member.expired(); });
        for (const std::weak_ptr<SerialExecutor::Core>& member : m_state->members) {
            if (std::shared_ptr<SerialExecutor::Core> core = member.lock()) {
                alive.push_back(std::move(core));
            }
        }
    }
    // Outside the group's lock: a job may make or drop an executor of the group.
    for (const std::shared_ptr<SerialExecutor::Core>& core : alive) {
        core->finish();
    }
}

int SerialExecutorGroup::working() const {
    std::lock_guard lock(m_state->mutex);
    int count = 0;
    for (const std::weak_ptr<SerialExecutor::Core>& member : m_state->members) {
        if (const std::shared_ptr<SerialExecutor::Core> core = member.lock()) {
            std::lock_guard coreLock(core->mutex);
            count += core->working ? 1 : 0;
        }
    }
    return count;
}

} // namespace tessarune
