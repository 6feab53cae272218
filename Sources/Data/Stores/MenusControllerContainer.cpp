#include "Utilities/Logging/AppLog.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Database/WalHeader.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Data/Stores/MenuStore.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Utilities/Localization.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace tessarune {

namespace {

const QString storeFileName = QStringLiteral("menus.store");
const QString backupSuffix = QStringLiteral(".corrupt-backup");
// The companions first: a store file must never be reopened beside a log of the store it replaced.
const std::array<QString, 3> storeFileSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QString()};

bool isPresent(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The one suffix every backup of this recovery gets: none, or a time stamp when any earlier backup
// holds one of the plain names, so that no earlier backup is ever replaced.
QString backupNameSuffix(const QString& storePath) {
    const auto taken = [&](const QString& suffix) {
        for (const QString& file : storeFileSuffixes) {
            if (isPresent(storePath + file + backupSuffix + suffix)) {
                return true;
            }
        }
        return false;
    };
    if (!taken(QString())) {
        return QString();
    }
    const QString stamp = u'-' + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString suffix = stamp;
    for (int n = 2; taken(suffix); ++n) {
        suffix = stamp + u'-' + QString::number(n);
    }
    return suffix;
}

struct BackupOutcome {
    QStringList backups;
    QString failure; // empty when every present file was moved
};

// SQLite removes the companions of a file it cannot read when it gives up on it, so copies are taken
// before the store is opened; the recovery sets them aside in place of the originals.
const QString openingCopySuffix = QStringLiteral(".opening-copy");

void copyCompanions(const QString& storePath) {
    for (const QString& file : storeFileSuffixes) {
        const QString source = storePath + file;
        if (file.isEmpty() || !isPresent(source)) {
            continue;
        }
        QFile::remove(source + openingCopySuffix);
        QFile::copy(source, source + openingCopySuffix);
    }
}

void removeCompanionCopies(const QString& storePath) {
    for (const QString& file : storeFileSuffixes) {
        if (!file.isEmpty()) {
            QFile::remove(storePath + file + openingCopySuffix);
        }
    }
}

BackupOutcome backUpUnreadableMenuStore(const QString& storePath) {
    BackupOutcome outcome;
    const QString suffix = backupNameSuffix(storePath);
    for (const QString& file : storeFileSuffixes) {
        QString source = storePath + file;
        if (!isPresent(source)) {
            source += openingCopySuffix;
            if (file.isEmpty() || !isPresent(source)) {
                continue;
            }
        }
        const QString backup = storePath + file + backupSuffix + suffix;
        if (!QFile::rename(source, backup)) {
            outcome.failure = QStringLiteral("%1 cannot be moved to %2").arg(source, backup);
            return outcome;
        }
        outcome.backups << backup;
    }
    return outcome;
}

// A write-ahead log left by a run that did not end cleanly holds the commits since the last
// checkpoint; when its header does not check, SQLite drops it without an error. The copy taken
// before opening is then kept beside the store under a time-stamped name instead of being removed.
void keepIgnoredLog(const QString& storePath, const Logger& log) {
    const QString logPath = storePath + QStringLiteral("-wal");
    const QString copy = logPath + openingCopySuffix;
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || WalHeader::checks(file.read(WalHeader::size))) {
        return;
    }
    file.close();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = logPath + backupSuffix + u'-' + stamp;
    for (int n = 2; isPresent(backup); ++n) {
        backup = logPath + backupSuffix + u'-' + stamp + u'-' + QString::number(n);
    }
    const QString what = QStringLiteral("menus.store-wal was left by a run that did not end cleanly and its header "
                                        "does not check, so the store opened without the commits in it");
    if (QFile::rename(copy, backup) || QFile::copy(copy, backup)) {
        log.warning(QStringLiteral("%1; the log was kept as %2").arg(what, backup));
    } else {
        log.error(QStringLiteral("%1; the log could not be kept as %2").arg(what, backup));
    }
}

// Only a file that is not a store of ours is set aside; a busy store or a missing folder is not.
bool isUnreadableStore(const DatabaseError& error) {
    return error.kind() == DatabaseError::Kind::damaged || error.kind() == DatabaseError::Kind::incompatibleSchema;
}

} // namespace

std::shared_ptr<const DatabaseContainer> MenusController::makeLiveContainer() {
    const QString path = LurelStoreLocation::url(storeFileName);
    return DatabaseContainer::open(MenuStore::schema(), DatabaseConfiguration::file(path));
}

MenusContainerOpening MenusController::makeLiveContainerRecovering() {
    const Logger& log = AppLog::data();
    MenusContainerOpening opening;
    QString storePath;
    try {
        storePath = LurelStoreLocation::url(storeFileName);
    } catch (const StoreLocationError& error) {
        opening.failure = QString::fromUtf8(error.what());
        log.error(QStringLiteral("menus.store cannot be opened (%1); it is left as it is").arg(opening.failure));
        return opening;
    }
    copyCompanions(storePath);
    try {
        opening.container = makeLiveContainer();
    } catch (const StoreLocationError& error) {
        opening.failure = QString::fromUtf8(error.what());
    } catch (const DatabaseError& error) {
        if (!isUnreadableStore(error)) {
            opening.failure = error.message();
        } else {
            log.error(QStringLiteral("[Tessarune] menus.store を開けません (") + error.message() +
                      L(") — 退避して作り直します"));
            const BackupOutcome backup = backUpUnreadableMenuStore(storePath);
            removeCompanionCopies(storePath);
            opening.backups = backup.backups;
            opening.recoveredFromCorruption = !backup.backups.isEmpty();
            if (!backup.failure.isEmpty()) {
                opening.failure = backup.failure;
                log.error(QStringLiteral("menus.store could not be set aside (%1); no new store is made").arg(backup.failure));
                return opening;
            }
            try {
                opening.container = makeLiveContainer();
                log.notice(QStringLiteral("The unreadable menus.store was kept as %1").arg(backup.backups.join(QStringLiteral(", "))));
            } catch (const std::exception& second) {
                opening.failure = QString::fromUtf8(second.what());
                log.error(QStringLiteral("[Tessarune] menus.store の作り直しにも失敗: ") + opening.failure);
            }
            return opening;
        }
    }
    if (opening.container) {
        keepIgnoredLog(storePath, log);
    }
    removeCompanionCopies(storePath);
    if (!opening.container) {
        log.error(QStringLiteral("menus.store cannot be opened (%1); it is left as it is").arg(opening.failure));
    }
    return opening;
}

} // namespace tessarune
