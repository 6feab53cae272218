#include "Utilities/SingleInstanceLock.hpp"

#include "Utilities/AppPaths.hpp"

#include <QFileInfo>
#include <QLockFile>

namespace tessarune {

SingleInstanceLock::SingleInstanceLock(QString path)
    : m_path(path.isEmpty() ? AppPaths::dataDir() + QStringLiteral("/tessarune.lock") : std::move(path)) {}

SingleInstanceLock::~SingleInstanceLock() = default;

SingleInstanceLock::Outcome SingleInstanceLock::acquire() {
    if (m_lock && m_lock->isLocked()) {
        return Outcome::acquired;
    }
    if (!AppPaths::ensureDir(QFileInfo(m_path).absolutePath())) {
        return Outcome::failed;
    }
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when its process is gone, however long the program has been running.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        return Outcome::acquired;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock->getLockInfo(&pid, &host, &application)) {
            m_holderPid = pid;
        }
        return Outcome::heldByAnotherProcess;
    }
    return Outcome::failed;
}

} // namespace tessarune
