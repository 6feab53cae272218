#pragma once

#include "Data/Database/DatabaseContainer.hpp"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace tessarune {

// Where the bytes of a stored blob that does not read go before a write replaces them: one line of
// JSON per blob ({"recordID", "entity", "column", "time", "rawBase64"}) appended to one file in the
// data folder, beside the store file (for a store in memory, the program's data folder).
class DamagedBlobArchive {
public:
    static constexpr const char* fileName = "damaged_records.jsonl";

    // A blob column of a record with the bytes it holds.
    using Blobs = std::vector<std::pair<QString, QByteArray>>;

    explicit DamagedBlobArchive(const DatabaseConfiguration& configuration);

    // The archive's path; makes the data folder for a store in memory.
    QString path() const;

    // Keeps each of `damaged` (the blobs of the record as stored that do not read) whose column
    // `replacement` (the row about to be written) changes, and logs a warning for each. Throws
    // DatabaseError (saveFailed) when a blob cannot be kept, so that the write does not go ahead.
    void keepReplaced(const QString& entity, const QUuid& recordID, const Blobs& damaged,
                      const QVariantMap& replacement) const;

private:
    QString m_storeFolder; // empty for a store in memory
};

} // namespace tessarune
