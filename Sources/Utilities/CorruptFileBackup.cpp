/*
 * Picks a free name beside a file, then copies or renames the file to it. The caller gets the new
 * path only when Qt reports success.
 */
#include "Utilities/CorruptFileBackup.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace tessarune {

QString CorruptFileBackup::backupPathFor(const QString& path) {
    const QString plain = path + QStringLiteral(".corrupt-backup");
    if (!QFileInfo::exists(plain)) {
        return plain;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = plain + u'-' + stamp;
    // The stamp counts whole seconds, so two backups in the same second would collide: the first
    // stamped name has no number, the next ends in -2, then -3.
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = plain + u'-' + stamp + u'-' + QString::number(n);
    }
    return candidate;
}

QString CorruptFileBackup::copyAside(const QString& path) {
    const QString target = backupPathFor(path);
    return QFile::copy(path, target) ? target : QString();
}

QString CorruptFileBackup::moveAside(const QString& path) {
    const QString target = backupPathFor(path);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace tessarune
