#pragma once

#include <QString>

namespace tessarune {

// One running copy of the program per data folder: the kernel's lock on a file there (flock), held for
// the life of the process. The kernel drops the lock when its holder ends, however it ends, so a file
// that nobody holds is free whatever it contains. The holder writes its process id into the file for
// the message of a later launch; nothing trusts that text.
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
    // The process that holds the lock, when acquire() found it held (0 when the file does not say).
    qint64 holderPid() const { return m_holderPid; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_holderPid = 0;
};

} // namespace tessarune
