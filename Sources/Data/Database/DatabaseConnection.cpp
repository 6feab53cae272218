#include "Data/Database/DatabaseConnection.hpp"

#include "Data/Database/DatabaseContainer.hpp"
#include "Data/Database/DatabaseError.hpp"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace tessarune {

namespace {

const QString metadataTable = QStringLiteral("tessarune_metadata");
const QString versionKey = QStringLiteral("schemaVersion");

QString sqlType(DatabaseColumnType type) {
    switch (type) {
    case DatabaseColumnType::text:
        return QStringLiteral("TEXT");
    case DatabaseColumnType::blob:
        return QStringLiteral("BLOB");
    case DatabaseColumnType::integer:
        return QStringLiteral("INTEGER");
    case DatabaseColumnType::real:
        return QStringLiteral("REAL");
    }
    return QStringLiteral("BLOB");
}

QString createTableSql(const DatabaseTable& table) {
    QStringList columns;
    for (const auto& c : table.columns) {
        QString column = quotedIdentifier(c.name) + u' ' + sqlType(c.type);
        if (!c.optional) {
            column += QStringLiteral(" NOT NULL");
        }
        if (c.unique) {
            column += QStringLiteral(" UNIQUE");
        }
        columns << column;
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(quotedIdentifier(table.name), columns.join(QStringLiteral(", ")));
}

void exec(QSqlQuery& query, const QString& sql, DatabaseError::Kind kind) {
    if (!query.exec(sql)) {
        throw DatabaseError::fromSql(kind, sql, query.lastError());
    }
}

} // namespace

DatabaseConnection::DatabaseConnection(const DatabaseContainer& container)
    : m_container(container)
    , m_name(QStringLiteral("tessarune-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_thread(QThread::currentThread()) {
    const auto& configuration = container.configuration();
    {
        if (!configuration.isInMemory()) {
            // A new store file is made user-only before SQLite sees it; its journals take its mode.
            const int created = ::open(QFile::encodeName(configuration.filePath()).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (created >= 0) {
                ::close(created);
                m_createdFile = true;
            }
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(configuration.isInMemory() ? QStringLiteral(":memory:") : configuration.filePath());
        // Opening reads the file too: no longer than a statement would wait now.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(container.busyWaitNow().count()));
        if (!db.open()) {
            const DatabaseError error = DatabaseError::fromSql(
                DatabaseError::Kind::openFailed, QStringLiteral("cannot open %1").arg(db.databaseName()),
                db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw error;
        }
    }
    try {
        QSqlQuery query(database());
        if (m_createdFile) {
            // An empty file of our own: switching it to WAL and writing the schema skip the flushes
            // (eight a file); the container flushes the finished file once, later and off this path.
            exec(query, QStringLiteral("PRAGMA synchronous=OFF"), DatabaseError::Kind::openFailed);
        }
        if (!configuration.isInMemory()) {
            // The first statement that reads the file; a foreign or corrupt file fails here.
            exec(query, QStringLiteral("PRAGMA journal_mode=WAL"), DatabaseError::Kind::openFailed);
            query.finish();
        }
        prepareSchema(container);
        if (m_createdFile) {
            // The schema into the file itself, so that closing has nothing left to write and flush.
            exec(query, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), DatabaseError::Kind::openFailed);
            query.finish();
        }
        if (!configuration.isInMemory()) {
            // With WAL this keeps the file consistent through crashes and power loss; only the last
            // commits before a power loss may be missing, and commits need no flush each.
            exec(query, QStringLiteral("PRAGMA synchronous=NORMAL"), DatabaseError::Kind::openFailed);
        }
    } catch (...) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

DatabaseConnection::~DatabaseConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    if (!m_createdFile) {
        m_container.flushIfNew();
    }
}

QSqlDatabase DatabaseConnection::database() const {
    if (QThread::currentThread() != m_thread) {
        throw DatabaseError(DatabaseError::Kind::invalidRequest,
                            QStringLiteral("a database connection used outside its own thread"));
    }
    return QSqlDatabase::database(m_name, false);
}

void DatabaseConnection::prepareSchema(const DatabaseContainer& container) {
    const DatabaseSchema& schema = container.schema();
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // IMMEDIATE: two processes making the same new file do not both write the schema.
    exec(query, QStringLiteral("BEGIN IMMEDIATE"), DatabaseError::Kind::openFailed);
    try {
        exec(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"),
             DatabaseError::Kind::openFailed);
        QStringList existing;
        while (query.next()) {
            existing << query.value(0).toString();
        }
        query.finish();
        if (existing.contains(metadataTable)) {
            query.prepare(QStringLiteral("SELECT value FROM %1 WHERE key = ?").arg(quotedIdentifier(metadataTable)));
            query.addBindValue(versionKey);
            if (!query.exec()) {
                throw DatabaseError::fromSql(DatabaseError::Kind::openFailed, QStringLiteral("reading the schema version"),
                                             query.lastError());
            }
            const QString version = query.next() ? query.value(0).toString() : QString();
            query.finish();
            if (version != schema.version) {
                throw DatabaseError(DatabaseError::Kind::incompatibleSchema,
                                    QStringLiteral("the store holds schema version \"%1\", expected \"%2\"")
                                        .arg(version, schema.version));
            }
        } else if (!existing.isEmpty()) {
            throw DatabaseError(DatabaseError::Kind::incompatibleSchema,
                                QStringLiteral("the file holds tables of another program"));
        } else {
            exec(query,
                 QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
                     .arg(quotedIdentifier(metadataTable)),
                 DatabaseError::Kind::openFailed);
            query.prepare(QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?)").arg(quotedIdentifier(metadataTable)));
            query.addBindValue(versionKey);
            query.addBindValue(schema.version);
            if (!query.exec()) {
                throw DatabaseError::fromSql(DatabaseError::Kind::openFailed, QStringLiteral("writing the schema version"),
                                             query.lastError());
            }
        }
        for (const auto& table : schema.tables) {
            exec(query, createTableSql(table), DatabaseError::Kind::openFailed);
        }
        exec(query, QStringLiteral("COMMIT"), DatabaseError::Kind::openFailed);
    } catch (...) {
        query.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace tessarune
