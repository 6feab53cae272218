/*
 * Preserves the raw bytes of unreadable blob columns just before a row write replaces them. The
 * folder is fixed at construction and path() resolves the target file; keepReplaced() skips the
 * blobs that the new row leaves as they are and appends one line for each other one. A failed
 * append ends in an exception, so the caller has to call this before its own write.
 */
#include "Data/Stores/DamagedBlobArchive.hpp"

#include "Utilities/Logging/AppLog.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Data/Persistence/LurelStoreLocation.hpp"
#include "Utilities/AppendOnlyFile.hpp"
#include "Utilities/JsonReader.hpp"
#include "Utilities/UuidText.hpp"

#include <QDateTime>
#include <QFileInfo>

namespace tessarune {

DamagedBlobArchive::DamagedBlobArchive(const DatabaseConfiguration& configuration)
    : m_storeFolder(configuration.isInMemory() ? QString() : QFileInfo(configuration.filePath()).absolutePath()) {}

QString DamagedBlobArchive::path() const {
    const QString name = QString::fromLatin1(fileName);
    return m_storeFolder.isEmpty() ? LurelStoreLocation::url(name) : m_storeFolder + u'/' + name;
}

void DamagedBlobArchive::keepReplaced(const QString& entity, const QUuid& recordID, const Blobs& damaged,
                                      const QVariantMap& replacement) const {
    for (const auto& [column, bytes] : damaged) {
        // A column missing from `replacement` yields an invalid QVariant, which does not equal the
        // bytes, so it counts as changed and is kept too.
        if (replacement.value(column) == QVariant(bytes)) {
            continue; // written back unchanged: nothing is lost
        }
        QString target;
        QString failure;
        try {
            // Resolved inside the try because finding the data folder can throw; that failure then
            // takes the same way out as a failed append.
            target = path();
            // Base64 lets arbitrary bytes travel in JSON text: the two bytes FF 00 become "/wA=".
            const JsonValue line{{"recordID", jsonString(uuidText(recordID))},
                                 {"entity", jsonString(entity)},
                                 {"column", jsonString(column)},
                                 {"time", jsonString(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                                 {"rawBase64", jsonString(QString::fromLatin1(bytes.toBase64()))}};
            failure = AppendOnlyFile::appendLine(target, encodeJson(line));
        } catch (const StoreLocationError& error) {
            failure = QString::fromUtf8(error.what());
        }
        const QString what = QStringLiteral("the unreadable %1 of %2 %3").arg(column, entity, uuidText(recordID));
        if (!failure.isEmpty()) {
            AppLog::data().error(QStringLiteral("%1 cannot be kept (%2); it is not overwritten").arg(what, failure));
            // Stops at the first failure. Lines appended for earlier blobs stay in the file, so a
            // repeated call appends them again.
            throw DatabaseError(DatabaseError::Kind::saveFailed,
                                QStringLiteral("%1 cannot be kept before it is overwritten: %2").arg(what, failure));
        }
        AppLog::data().warning(QStringLiteral("%1 (%2 bytes) is overwritten; its bytes were kept in %3")
                                   .arg(what, QString::number(bytes.size()), target));
    }
}

} // namespace tessarune
