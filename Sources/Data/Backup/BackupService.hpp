#pragma once

#include "Data/Backup/BackupServicing.hpp"

#include <stdexcept>

namespace tessarune {

class BackupError : public std::runtime_error {
public:
    enum class Kind { removeFailed, copyFailed };
    BackupError(Kind kind, const QString& path, const QString& reason);
    Kind kind() const { return m_kind; }
    QString path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// Switched off it does nothing. Each present file (store, "-wal", "-shm", in this order) replaces its
// copy at the destination; the first failure ends the backup, leaving the files copied so far.
// Works synchronously on the calling (main) thread.
class BackupService : public BackupServicing {
public:
    explicit BackupService(bool isEnabled)
        : isEnabled(isEnabled) {}

    bool isEnabled;

    QCoro::Task<void> backup(QString databasePath, QString destinationPath) override;
};

} // namespace tessarune
