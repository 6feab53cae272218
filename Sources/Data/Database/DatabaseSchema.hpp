#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace tessarune {

enum class DatabaseColumnType { text, blob, integer, real };

struct DatabaseColumn {
    QString name;
    DatabaseColumnType type = DatabaseColumnType::text;
    bool optional = false; // NULL allowed
    bool unique = false;   // the record's identity: insert-or-update and delete go by it
};

struct DatabaseTable {
    QString name;
    std::vector<DatabaseColumn> columns;

    // Nullptr when the table has no such column.
    const DatabaseColumn* column(QStringView name) const;
    // The one unique column; throws invalidRequest when the table declares none.
    const DatabaseColumn& uniqueColumn() const;
};

// The record types of one store file and the version written into it. A file holding another
// version is refused rather than reinterpreted.
struct DatabaseSchema {
    QString version;
    std::vector<DatabaseTable> tables;

    // Throws invalidRequest for an unknown table.
    const DatabaseTable& table(QStringView name) const;
    // Names are identifiers of the program, never outside text; this refuses anything that would need
    // more than plain quoting, and tables without exactly one unique column.
    void validate() const;
};

// Double-quoted SQL identifier of a validated name.
QString quotedIdentifier(const QString& name);

} // namespace tessarune
