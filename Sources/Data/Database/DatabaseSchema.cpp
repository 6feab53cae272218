/*
 * Finds tables and columns by exact name and checks that a schema can be turned into SQL.
 * DatabaseContainer::open() calls validate() before anything else uses the schema, and the lookups
 * and the quoting rely on what it established. Lookups hand out pointers and references into the
 * schema, which must outlive them and stay unchanged.
 */
#include "Data/Database/DatabaseSchema.hpp"

#include "Data/Database/DatabaseError.hpp"

#include <QRegularExpression>

#include <set>

namespace tessarune {

namespace {

bool isPlainIdentifier(const QString& name) {
    // Accepts songs_2 but not 2songs; names starting with sqlite_ are refused because SQLite
    // reserves them.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) &&
           !name.startsWith(QLatin1String("tessarune_"), Qt::CaseInsensitive);
}

DatabaseError invalid(const QString& message) {
    return DatabaseError(DatabaseError::Kind::invalidRequest, message);
}

} // namespace

const DatabaseColumn* DatabaseTable::column(QStringView name) const {
    for (const auto& c : columns) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// Returns the first unique column, which validate() ensures is the only one.
const DatabaseColumn& DatabaseTable::uniqueColumn() const {
    for (const auto& c : columns) {
        if (c.unique) {
            return c;
        }
    }
    throw invalid(QStringLiteral("table %1 has no unique column").arg(name));
}

const DatabaseTable& DatabaseSchema::table(QStringView name) const {
    for (const auto& t : tables) {
        if (t.name == name) {
            return t;
        }
    }
    throw invalid(QStringLiteral("no table %1 in the schema").arg(name));
}

void DatabaseSchema::validate() const {
    if (version.isEmpty()) {
        throw invalid(QStringLiteral("schema without a version"));
    }
    std::set<QString> tableNames;
    for (const auto& t : tables) {
        // Compared in lower case because SQLite ignores case in names: Songs and songs would be
        // one table.
        if (!isPlainIdentifier(t.name) || !tableNames.insert(t.name.toLower()).second) {
            throw invalid(QStringLiteral("bad or repeated table name %1").arg(t.name));
        }
        std::set<QString> columnNames;
        int uniqueCount = 0;
        for (const auto& c : t.columns) {
            if (!isPlainIdentifier(c.name) || !columnNames.insert(c.name.toLower()).second) {
                throw invalid(QStringLiteral("bad or repeated column name %1.%2").arg(t.name, c.name));
            }
            if (c.unique) {
                ++uniqueCount;
                // SQLite lets a unique column hold several NULLs, so NULL could not identify one
                // row.
                if (c.optional) {
                    throw invalid(QStringLiteral("unique column %1.%2 must not be optional").arg(t.name, c.name));
                }
            }
        }
        if (uniqueCount != 1) {
            throw invalid(QStringLiteral("table %1 needs exactly one unique column").arg(t.name));
        }
    }
}

// Quotes inside the name are not doubled, so it must be one that validate() accepted.
QString quotedIdentifier(const QString& name) {
    return u'"' + name + u'"';
}

} // namespace tessarune
