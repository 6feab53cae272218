#pragma once

#include <QString>

namespace tessarune {

// Setting an unreadable file aside before anything is written over it. The backup is named
// <path>.corrupt-backup; when that name is taken, a time stamp is added so that no earlier backup
// is ever replaced.
class CorruptFileBackup {
public:
    static QString backupPathFor(const QString& path);
    // Each returns the backup's path, or an empty text when nothing could be set aside.
    static QString copyAside(const QString& path);
    static QString moveAside(const QString& path);
};

} // namespace tessarune
