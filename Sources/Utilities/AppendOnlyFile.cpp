#include "Utilities/AppendOnlyFile.hpp"
#include "Utilities/Descriptor.hpp"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarune {

namespace {

// Writers of this process take turns, so a line taken back is never another writer's.
std::mutex appendMutex;

QString failure(const char* what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A new file's name must reach the disk too.
void syncFolderOf(const QString& path) {
    const Descriptor folder(::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
}

} // namespace

QString AppendOnlyFile::appendLine(const QString& path, const QByteArray& line) {
    QByteArray whole = line + '\n';
    const std::lock_guard lock(appendMutex);
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return failure("Cannot open", path);
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) {
        return failure("Cannot inspect", path);
    }
    // A last line cut by a crash (or another writer) gets its end here, so this line starts on its own.
    char last = '\n';
    if (before.st_size > 0 && ::pread(file.get(), &last, 1, before.st_size - 1) == 1 && last != '\n') {
        whole.prepend('\n');
    }
    const ssize_t written = ::write(file.get(), whole.constData(), size_t(whole.size()));
    if (written != ssize_t(whole.size())) {
        const QString error = written < 0 ? failure("Cannot write", path)
                                          : QStringLiteral("Cannot write %1: the disk took only part of the line").arg(path);
        // Nothing half-written may sit in front of the next line.
        if (written > 0 && ::ftruncate(file.get(), before.st_size) != 0) {
            return error + QStringLiteral("; the partial line stays");
        }
        return error;
    }
    if (::fsync(file.get()) != 0) {
        return failure("Cannot flush", path);
    }
    if (before.st_size == 0) {
        syncFolderOf(path);
    }
    return QString();
}

} // namespace tessarune
