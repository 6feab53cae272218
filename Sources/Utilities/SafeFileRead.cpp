/*
 * Reads a whole regular file into memory under a size cap, and turns each way it can fail into a
 * Failure that describe puts into words. regularFile checks the name, opens it, checks the
 * descriptor again and then reads until the end of the file, so the size stated by fstat only sets
 * the first buffer and an early refusal.
 */
#include "Utilities/SafeFileRead.hpp"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarune::SafeFileRead {

namespace {

using Outcome = Result<QByteArray, Failure>;

// Closes the descriptor on every way out of regularFile, the early returns included.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

} // namespace

Result<QByteArray, Failure> regularFile(const QString& path, qint64 maximumBytes) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        return Outcome::failure(Failure::missing);
    }
    // A first look by name keeps devices from being opened at all (opening some has effects); the
    // descriptor's own look below is the one that counts, since the name may change in between.
    struct stat seen {};
    if (::stat(name.constData(), &seen) != 0) {
        return Outcome::failure(errno == ENOENT || errno == ENOTDIR ? Failure::missing : Failure::unreadable);
    }
    if (!S_ISREG(seen.st_mode)) {
        return Outcome::failure(Failure::notRegularFile);
    }
    Descriptor file;
    do {
        // O_NONBLOCK keeps the open from waiting for a writer if the name has become a FIFO,
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        return Outcome::failure(errno == ENOENT ? Failure::missing : Failure::unreadable);
    }
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0) {
        return Outcome::failure(Failure::unreadable);
    }
    if (!S_ISREG(opened.st_mode)) {
        return Outcome::failure(Failure::notRegularFile);
    }
    if (opened.st_size > maximumBytes) {
        return Outcome::failure(Failure::tooLarge);
    }
    // Read one byte past the cap: a file that grows while it is read is refused too.
    QByteArray data;
    // The extra byte also leaves room for the read that finds the end: a 100-byte file gets 101
    // bytes, so its end is seen without growing the buffer.
    data.resize(static_cast<qsizetype>(std::min<qint64>(opened.st_size, maximumBytes) + 1));
    qsizetype filled = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would pass for the end. With a stated size of 0 and a cap of 5, it grows 1, 2, 4, 6, and
        // a sixth byte means refusal.
        if (filled == data.size()) {
            if (filled > maximumBytes) {
                return Outcome::failure(Failure::tooLarge);
            }
            data.resize(std::min<qsizetype>(data.size() * 2, static_cast<qsizetype>(maximumBytes) + 1));
        }
        const ssize_t got = ::read(file.fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Outcome::failure(Failure::unreadable);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > maximumBytes) {
        return Outcome::failure(Failure::tooLarge);
    }
    data.resize(filled);
    return Outcome::success(std::move(data));
}

const char* describe(Failure failure) {
    switch (failure) {
    case Failure::missing: return "the file does not exist";
    case Failure::notRegularFile: return "not a regular file";
    case Failure::tooLarge: return "the file is too large";
    case Failure::unreadable: return "the file cannot be read";
    }
    return "the file cannot be read";
}

} // namespace tessarune::SafeFileRead
