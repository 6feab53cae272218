#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace tessarune {

// One running copy of the program per data folder: a lock file there, held for the life of the
// process. A lock left behind by a process that no longer runs is taken over.
class SingleInstanceLock {
public:
    enum class Outcome { acquired, heldByAnotherProcess, failed };

    // Without a path: "tessarune.lock" in the program's data folder.
    explicit SingleInstanceLock(QString path = {});
    ~SingleInstanceLock(); // releases the lock
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    const QString& path() const { return m_path; }

    // Makes the folder when missing and takes the lock without waiting.
    Outcome acquire();
    // The process that holds the lock, when acquire() found it held (0 when unknown).
    qint64 holderPid() const { return m_holderPid; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_holderPid = 0;
};

} // namespace tessarune
