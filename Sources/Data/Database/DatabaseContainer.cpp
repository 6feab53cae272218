/*
 * Checks a schema, tries its file once and then holds the state that connections on different
 * threads share. open() validates first, then makes a short-lived connection to the file;
 * in-memory data gets none. The flush flag, the busy wait and the deadline are atomics, so const
 * methods can change them from any thread, and busyWaitNow() combines the last two afresh at each
 * call.
 */
#include "Data/Database/DatabaseContainer.hpp"

#include "Data/Database/DatabaseConnection.hpp"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace tessarune {

namespace {

bool flushed(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::shared_ptr<const DatabaseContainer> DatabaseContainer::open(DatabaseSchema schema,
                                                                 DatabaseConfiguration configuration) {
    schema.validate();
    std::shared_ptr<DatabaseContainer> container(new DatabaseContainer(std::move(schema), std::move(configuration)));
    if (!container->configuration().isInMemory()) {
        DatabaseConnection check(*container); // refuses a damaged or foreign file now, not at first use
        container->m_awaitsFlush = check.createdFile();
    }
    return container;
}

DatabaseContainer::~DatabaseContainer() {
    flushIfNew();
}

void DatabaseContainer::setWriteBusyWait(std::chrono::milliseconds wait) const {
    // A negative wait becomes 0, so the -1 that means "not set" can never come from a caller; a
    // wait too long for an int is capped.
    m_writeBusyWaitMs.store(int(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max())));
}

std::chrono::milliseconds DatabaseContainer::writeBusyWait() const {
    const int wait = m_writeBusyWaitMs.load();
    return std::chrono::milliseconds(wait < 0 ? DatabaseConnection::busyTimeoutMs : wait);
}

void DatabaseContainer::setWaitDeadline(QDeadlineTimer deadline) const {
    using Clock = std::chrono::steady_clock;
    if (deadline.isForever()) {
        m_waitDeadline.store(Clock::duration::max().count());
        return;
    }
    // A deadline already past counts as now, so busyWaitNow() gives 0 from then on.
    const auto left = std::max(deadline.remainingTimeAsDuration(), std::chrono::nanoseconds::zero());
    m_waitDeadline.store((Clock::now() + std::chrono::duration_cast<Clock::duration>(left)).time_since_epoch().count());
}

std::chrono::milliseconds DatabaseContainer::busyWaitNow() const {
    using Clock = std::chrono::steady_clock;
    const std::chrono::milliseconds wait = writeBusyWait();
    const Clock::rep deadline = m_waitDeadline.load();
    if (deadline == Clock::duration::max().count()) {
        return wait;
    }
    const auto left = Clock::time_point(Clock::duration(deadline)) - Clock::now();
    // With a wait of 5000 ms and 1200 ms left this gives 1200; past the deadline, 0. Rounding up
    // turns a last 0.4 ms into 1 ms instead of no wait.
    return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds::zero(), wait);
}

void DatabaseContainer::flushIfNew() const {
    // The exchange lets just one of several simultaneous callers do the flush; the others return
    // without waiting for it.
    if (!m_awaitsFlush.exchange(false)) {
        return;
    }
    // The file's data, then its entry in its folder.
    const QString path = m_configuration.filePath();
    if (!flushed(path, O_NOFOLLOW) || !flushed(QFileInfo(path).absolutePath(), O_DIRECTORY)) {
        m_awaitsFlush = true;
    }
}

} // namespace tessarune
