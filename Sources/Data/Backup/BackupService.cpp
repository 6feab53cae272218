#include "Data/Backup/BackupService.hpp"

#include <QFile>
#include <QFileInfo>

namespace tessarune {

BackupError::BackupError(Kind kind, const QString& path, const QString& reason)
    : std::runtime_error(
          (kind == Kind::removeFailed ? QStringLiteral("Cannot remove %1: %2") : QStringLiteral("Cannot copy to %1: %2"))
              .arg(path, reason)
              .toStdString())
    , m_kind(kind)
    , m_path(path) {}

QCoro::Task<void> BackupService::backup(QString databasePath, QString destinationPath) {
    if (!isEnabled) {
        co_return;
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString source = databasePath + suffix;
        const QString destination = destinationPath + suffix;
        if (!QFileInfo::exists(source)) {
            continue;
        }
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
            QFile old(destination);
            if (!old.remove()) {
                throw BackupError(BackupError::Kind::removeFailed, destination, old.errorString());
            }
        }
        QFile file(source);
        if (!file.copy(destination)) {
            throw BackupError(BackupError::Kind::copyFailed, destination, file.errorString());
        }
    }
}

} // namespace tessarune
