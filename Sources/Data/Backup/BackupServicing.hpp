#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessarune {

// Copies a store file with its "-wal" and "-shm" companions to a backup location.
class BackupServicing {
public:
    virtual ~BackupServicing() = default;
    // `destinationPath` is the backup file itself, not a folder. Throws BackupError.
    virtual QCoro::Task<void> backup(QString databasePath, QString destinationPath) = 0;
};

} // namespace tessarune
