/*
 * Turns fetch requests and queued row changes into SQL on one connection that opens at first need.
 * Changes are checked against the schema as they are queued, so save() only has to build their
 * statements and run them in order inside one transaction. Fetches and changes both get their
 * statements from prepared(), which first adjusts the busy timeout and then reuses a statement
 * with the same text. Errors in a request are thrown as invalidRequest before any SQL runs, and
 * driver errors carry the kind of the step that failed.
 */
#include "Data/Database/DatabaseContext.hpp"

#include "Data/Database/DatabaseConnection.hpp"
#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Database/DatabaseError.hpp"
#include "Utilities/NameOrder.hpp"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace tessarune {

namespace {

// Text reaches SQLite as UTF-16, and SQLite takes a leading U+FEFF (or U+FFFE) of such text for a
// byte-order mark and drops it. A mark of our own in front is the one it takes, so the text's own
// first character is stored as it is.
QVariant boundValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        return QVariant(QChar(0xFEFF) + value.toString());
    }
    return value;
}

DatabaseError invalid(const QString& message) {
    return DatabaseError(DatabaseError::Kind::invalidRequest, message);
}

// The callers put the returned column's name into the SQL, so a name that the schema lacks stops
// here.
const DatabaseColumn& requireColumn(const DatabaseTable& table, const QString& name) {
    if (const DatabaseColumn* column = table.column(name)) {
        return *column;
    }
    throw invalid(QStringLiteral("no column %1 in table %2").arg(name, table.name));
}

// Whole numbers are accepted for a real column, but a double is refused for an integer column,
// where it could lose its fraction. Types not listed, such as unsigned integers, are refused too.
bool fitsType(const QVariant& value, DatabaseColumnType type) {
    switch (type) {
    case DatabaseColumnType::text:
        return value.typeId() == QMetaType::QString;
    case DatabaseColumnType::blob:
        return value.typeId() == QMetaType::QByteArray;
    case DatabaseColumnType::integer:
        return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
               value.typeId() == QMetaType::Bool;
    case DatabaseColumnType::real:
        return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
               value.typeId() == QMetaType::Int;
    }
    return false;
}

// Only QVariant() is NULL: an empty text or blob held in a null QString/QByteArray is still a value.
QVariant bindable(const DatabaseTable& table, const DatabaseColumn& column, const QVariant& value) {
    if (!value.isValid()) {
        if (!column.optional) {
            throw invalid(QStringLiteral("%1.%2 must not be NULL").arg(table.name, column.name));
        }
        return value;
    }
    if (!fitsType(value, column.type)) {
        throw invalid(QStringLiteral("%1.%2 given a value of type %3")
                          .arg(table.name, column.name, QString::fromLatin1(value.typeName())));
    }
    // Qt's SQL layer binds a null QString as NULL, so an empty text that is not null takes its
    // place; the blob below is treated alike.
    if (value.typeId() == QMetaType::QString && value.toString().isNull()) {
        return QVariant(QStringLiteral(""));
    }
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull()) {
        return QVariant(QByteArray(""));
    }
    return value;
}

void execPrepared(QSqlQuery& query, DatabaseError::Kind kind, const QString& what) {
    if (!query.exec()) {
        throw DatabaseError::fromSql(kind, what, query.lastError());
    }
}

// In-memory ordering for sorts SQLite cannot do. NULL sorts first, as in SQLite.
class RowComparator {
public:
    // Keeps a reference to the sort orders, which must outlive the comparator.
    explicit RowComparator(const std::vector<DatabaseSortOrder>& sortBy)
        : m_sortBy(sortBy) {}

    // The first column that differs decides. Full ties return false in both directions, as a
    // strict ordering must, and the stable sort then leaves such rows in the order they were read.
    // A descending order turns the result round, so NULL comes last there.
    bool operator()(const DatabaseRow& a, const DatabaseRow& b) const {
        for (const auto& order : m_sortBy) {
            int c = compare(a.value(order.column), b.value(order.column), order.comparison);
            if (c != 0) {
                return order.ascending ? c < 0 : c > 0;
            }
        }
        return false;
    }

private:
    int compare(const QVariant& a, const QVariant& b, DatabaseSortOrder::Comparison comparison) const {
        if (!a.isValid() || !b.isValid()) {
            // NULL against a value gives 0 - 1 = -1, a value against NULL gives 1, and two NULLs
            // give 0.
            return int(a.isValid()) - int(b.isValid());
        }
        if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            const QString x = a.toString();
            const QString y = b.toString();
            if (comparison == DatabaseSortOrder::Comparison::localizedStandard) {
                return m_names.compare(x, y);
            }
            // Compared by code point, as SQLite's binary order does for UTF-8. Plain UTF-16 units
            // would put U+1F600, which starts with the unit D83D, before U+FF5E.
            const auto ux = x.toUcs4();
            const auto uy = y.toUcs4();
            return ux < uy ? -1 : (uy < ux ? 1 : 0);
        }
        if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
            return a.toByteArray().compare(b.toByteArray());
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }

    const std::vector<DatabaseSortOrder>& m_sortBy;
    NameOrder m_names;
};

} // namespace

DatabaseContext::DatabaseContext(std::shared_ptr<const DatabaseContainer> container)
    : m_container(std::move(container)) {}

DatabaseContext::~DatabaseContext() = default;

SerialExecutorOptions DatabaseContext::executorOptions(const DatabaseContainer& container,
                                                       std::unique_ptr<DatabaseContext>& context) {
    SerialExecutorOptions options;
    options.keepsThread = container.configuration().isInMemory();
    // The callback refers to the caller's own pointer, which must therefore outlive the executor
    // given these options. Resetting it on the ending thread closes the connection where it was
    // opened.
    options.beforeThreadEnds = [&context] { context.reset(); };
    return options;
}

void DatabaseContext::open() {
    connection();
}

DatabaseConnection& DatabaseContext::connection() {
    if (!m_connection) {
        m_connection = std::make_unique<DatabaseConnection>(*m_container);
        // No wait from busyWaitNow() is negative, so -1 makes the first statement on a new
        // connection set its timeout.
        m_busyWaitMs = -1;
    }
    return *m_connection;
}

void DatabaseContext::boundTheWait(DatabaseError::Kind kind) {
    const int busyWaitMs = int(m_container->busyWaitNow().count());
    if (busyWaitMs == m_busyWaitMs) {
        return;
    }
    // A number of our own, never outside input.
    const QString pragma = QStringLiteral("PRAGMA busy_timeout=%1").arg(busyWaitMs);
    QSqlQuery query(connection().database());
    if (!query.exec(pragma)) {
        throw DatabaseError::fromSql(kind, pragma, query.lastError());
    }
    m_busyWaitMs = busyWaitMs;
}

// The reference stays valid while other statements are added, because a std::map does not move its
// entries. Values bound by an earlier use may still be there, so callers bind every placeholder
// again before they execute.
QSqlQuery& DatabaseContext::prepared(const QString& sql, DatabaseError::Kind kind) {
    boundTheWait(kind);
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(connection().database());
        // Rows are read once from first to last, so Qt need not keep those already passed.
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            throw DatabaseError::fromSql(kind, sql, query.lastError());
        }
        it = m_statements.emplace(sql, std::move(query)).first;
    }
    connection().database(); // refuses use from another thread
    return it->second;
}

std::vector<DatabaseRow> DatabaseContext::fetch(const DatabaseFetchRequest& request) {
    const DatabaseTable& table = m_container->schema().table(request.table);
    if (request.limit && *request.limit < 0) {
        throw invalid(QStringLiteral("negative fetch limit"));
    }
    // Columns are named in schema order, so that result column i is table.columns[i] in the
    // reading loop below.
    QStringList columns;
    for (const auto& c : table.columns) {
        columns << quotedIdentifier(c.name);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quotedIdentifier(table.name));
    std::optional<QVariant> conditionValue;
    if (request.condition) {
        const DatabaseColumn& column = requireColumn(table, request.condition->column);
        // In SQL "= NULL" matches no row, so a NULL condition needs IS NULL and has no value to
        // bind.
        if (request.condition->value.isValid()) {
            sql += QStringLiteral(" WHERE %1 = ?").arg(quotedIdentifier(column.name));
            DatabaseColumn asOptional = column;
            asOptional.optional = true;
            conditionValue = bindable(table, asOptional, request.condition->value);
        } else {
            sql += QStringLiteral(" WHERE %1 IS NULL").arg(quotedIdentifier(column.name));
        }
    }
    // One order that SQLite cannot do moves the whole sort to memory, binary columns included,
    // because the columns rank the rows together.
    const bool sortInMemory =
        std::any_of(request.sortBy.begin(), request.sortBy.end(), [](const DatabaseSortOrder& order) {
            return order.comparison != DatabaseSortOrder::Comparison::binary;
        });
    QStringList orderTerms;
    for (const auto& order : request.sortBy) {
        // Looked up even when the sort is done in memory, so that an unknown column throws in both
        // cases.
        const DatabaseColumn& column = requireColumn(table, order.column);
        if (!sortInMemory) {
            orderTerms << quotedIdentifier(column.name) + (order.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        }
    }
    // Breaks ties by rowid; for a sort in memory it is the only SQL order, and the stable sort
    // keeps it among equal rows.
    orderTerms << QStringLiteral("rowid ASC");
    sql += QStringLiteral(" ORDER BY ") + orderTerms.join(QStringLiteral(", "));
    // A sort in memory needs every matching row first. With a limit of 10, cutting here would keep
    // the 10 lowest rowids and not the first 10 in the wanted order.
    if (request.limit && !sortInMemory) {
        sql += QStringLiteral(" LIMIT %1").arg(*request.limit); // a checked integer, not outside text
    }

    QSqlQuery& query = prepared(sql, DatabaseError::Kind::queryFailed);
    if (conditionValue) {
        query.bindValue(0, boundValue(*conditionValue));
    }
    execPrepared(query, DatabaseError::Kind::queryFailed, sql);
    std::vector<DatabaseRow> rows;
    while (query.next()) {
        DatabaseRow row;
        for (int i = 0; i < int(table.columns.size()); ++i) {
            // The driver can return a typed null for NULL, which would count as valid; rows
            // promise QVariant() instead.
            row.insert(table.columns[size_t(i)].name, query.isNull(i) ? QVariant() : query.value(i));
        }
        rows.push_back(std::move(row));
    }
    // next() returns false at the end and on a failure alike, so the error tells them apart. It is
    // taken before finish(), which clears it.
    const QSqlError error = query.lastError();
    query.finish(); // an open read would hold back commits and checkpoints
    if (error.isValid()) {
        throw DatabaseError::fromSql(DatabaseError::Kind::queryFailed, sql, error);
    }
    if (sortInMemory) {
        std::stable_sort(rows.begin(), rows.end(), RowComparator(request.sortBy));
        if (request.limit && rows.size() > size_t(*request.limit)) {
            rows.resize(size_t(*request.limit));
        }
    }
    return rows;
}

void DatabaseContext::insertOrUpdate(const QString& tableName, const DatabaseRow& row) {
    const DatabaseTable& table = m_container->schema().table(tableName);
    DatabaseRow checked;
    for (auto it = row.begin(); it != row.end(); ++it) {
        // The loop below looks only at the schema's columns, so without this check a misspelt
        // column would be dropped silently.
        requireColumn(table, it.key());
    }
    for (const auto& column : table.columns) {
        // A column missing from the row yields an invalid QVariant: it is queued as NULL, or
        // refused here if the column is not optional.
        checked.insert(column.name, bindable(table, column, row.value(column.name)));
    }
    // The table pointer stays good because the context shares ownership of the container, whose
    // schema does not change.
    m_pending.push_back(Change{&table, false, std::move(checked), {}});
}

void DatabaseContext::remove(const QString& tableName, const QVariant& uniqueValue) {
    const DatabaseTable& table = m_container->schema().table(tableName);
    const QVariant key = bindable(table, table.uniqueColumn(), uniqueValue);
    m_pending.push_back(Change{&table, true, {}, key});
}

// For a table t with a unique column id and a column name, an insert-or-update reads INSERT INTO
// "t" ("id", "name") VALUES (?, ?) ON CONFLICT ("id") DO UPDATE SET "name" = excluded."name". An
// existing row is updated in place and keeps its rowid, which fetch() uses to break ties.
void DatabaseContext::apply(const Change& change) {
    const DatabaseTable& table = *change.table;
    const QString unique = quotedIdentifier(table.uniqueColumn().name);
    QString sql;
    if (change.isRemoval) {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedIdentifier(table.name), unique);
        QSqlQuery& query = prepared(sql, DatabaseError::Kind::saveFailed);
        query.bindValue(0, boundValue(change.key));
        execPrepared(query, DatabaseError::Kind::saveFailed, sql);
    } else {
        QStringList names;
        QStringList marks;
        QStringList updates;
        for (const auto& column : table.columns) {
            const QString name = quotedIdentifier(column.name);
            names << name;
            marks << QStringLiteral("?");
            if (!column.unique) {
                updates << name + QStringLiteral(" = excluded.") + name;
            }
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO ")
                  .arg(quotedIdentifier(table.name), names.join(QStringLiteral(", ")),
                       marks.join(QStringLiteral(", ")), unique);
        // A table with only its unique column has nothing to update, and SQLite does not accept an
        // empty SET list.
        sql += updates.isEmpty() ? QStringLiteral("NOTHING")
                                 : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
        QSqlQuery& query = prepared(sql, DatabaseError::Kind::saveFailed);
        // Bound in the same schema order in which the placeholders were written.
        for (int i = 0; i < int(table.columns.size()); ++i) {
            query.bindValue(i, boundValue(change.row.value(table.columns[size_t(i)].name)));
        }
        execPrepared(query, DatabaseError::Kind::saveFailed, sql);
    }
}

void DatabaseContext::beginRead() {
    boundTheWait(DatabaseError::Kind::queryFailed);
    QSqlDatabase db = connection().database();
    if (!db.transaction()) {
        throw DatabaseError::fromSql(DatabaseError::Kind::queryFailed, QStringLiteral("beginning a read transaction"),
                                     db.lastError());
    }
}

// Called from a destructor in readTransaction(), so a failed commit is not thrown. The rollback
// ends the transaction, which would otherwise stay open and make the next one fail to begin.
void DatabaseContext::endRead() {
    QSqlDatabase db = connection().database();
    if (!db.commit()) {
        db.rollback();
    }
}

void DatabaseContext::save() {
    if (m_pending.empty()) {
        return;
    }
    std::vector<Change> changes;
    changes.swap(m_pending); // whatever happens below, these are not retried by a later save
    QSqlDatabase db = connection().database();
    if (!db.transaction()) {
        throw DatabaseError::fromSql(DatabaseError::Kind::saveFailed, QStringLiteral("beginning a transaction"),
                                     db.lastError());
    }
    try {
        // Applied in the order queued, so the last change to a record wins: an insert followed by
        // a removal leaves no row.
        for (const auto& change : changes) {
            apply(change);
        }
        // The commit does not pass through prepared(), so its wait is set here, cut to the time
        // left after the changes above.
        boundTheWait(DatabaseError::Kind::saveFailed);
        if (!db.commit()) {
            throw DatabaseError::fromSql(DatabaseError::Kind::saveFailed, QStringLiteral("committing"),
                                         db.lastError());
        }
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace tessarune
