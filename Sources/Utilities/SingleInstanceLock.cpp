#include "Utilities/SingleInstanceLock.hpp"

#include "Utilities/AppPaths.hpp"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarune {

namespace {

qint64 pidWrittenIn(int fd) {
    char buffer[32] = {};
    const ssize_t length = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (length <= 0) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = QByteArray(buffer, length).split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(QString path)
    : m_path(path.isEmpty() ? AppPaths::dataDir() + QStringLiteral("/tessarune.lock") : std::move(path)) {}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0) {
        ::close(m_fd); // the lock goes with the descriptor; the file stays for the next launch
    }
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire() {
    if (m_fd >= 0) {
        return Outcome::acquired;
    }
    if (!AppPaths::ensureDir(QFileInfo(m_path).absolutePath())) {
        return Outcome::failed;
    }
    // Close-on-exec: a program started from here must not inherit the lock and keep it after we end.
    // No O_TRUNC: the holder's text stays readable until we hold the lock ourselves.
    const QByteArray name = QFile::encodeName(m_path);
    const auto openFile = [&name] {
        return ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    };
    int fd = openFile();
    if (fd < 0 && errno == EACCES && ::chmod(name.constData(), 0600) == 0) {
        fd = openFile(); // a file of ours left without permissions: nobody can be holding it
    }
    if (fd < 0) {
        return Outcome::failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Outcome::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        m_holderPid = held ? pidWrittenIn(fd) : 0;
        ::close(fd);
        return held ? Outcome::heldByAnotherProcess : Outcome::failed;
    }
    // Whatever an earlier holder left (nothing, zeros, another host's text) is replaced.
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n';
    // The lock is what counts; the text only serves messages, so a failed write changes nothing.
    [[maybe_unused]] const bool noted =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
    m_fd = fd;
    return Outcome::acquired;
}

} // namespace tessarune
