#pragma once

#include "Data/Database/DatabaseError.hpp"
#include "Data/Database/DatabaseFetchRequest.hpp"
#include "Utilities/SerialExecutor.hpp"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>
#include <vector>

namespace tessarune {

class DatabaseConnection;
class DatabaseContainer;
struct DatabaseTable;

// One record: column name -> value (QString text, QByteArray blob, qint64 integer, double real;
// QVariant() is NULL).
using DatabaseRow = QVariantMap;

// The working side of a container: fetches, and changes kept pending until save() writes them all in
// one transaction. Bound to one thread: it opens its connection on first use there, and must be used
// and destroyed on that thread only (a store makes and drops it inside its executor's jobs).
// Values are always bound as parameters; table and column names come from the schema only.
class DatabaseContext {
public:
    explicit DatabaseContext(std::shared_ptr<const DatabaseContainer> container);
    ~DatabaseContext();
    DatabaseContext(const DatabaseContext&) = delete;
    DatabaseContext& operator=(const DatabaseContext&) = delete;

    const DatabaseContainer& container() const { return *m_container; }

    // For the executor whose jobs make and use `context`: a file's connection is dropped when the
    // executor's thread ends and reopened by the next one, so an idle store holds neither a thread nor
    // an open file; an in-memory database lives only as long as its connection, so its thread stays.
    static SerialExecutorOptions executorOptions(const DatabaseContainer& container,
                                                 std::unique_ptr<DatabaseContext>& context);

    // Opens the connection now rather than at the first use.
    void open();

    // Saved records only; pending changes are not seen.
    std::vector<DatabaseRow> fetch(const DatabaseFetchRequest& request);

    // Runs `reads` (fetches only) inside one read transaction, so that they all see the same saved
    // state even while another connection commits in between.
    template <class Reads>
    auto readTransaction(Reads&& reads) -> decltype(reads()) {
        beginRead();
        struct End {
            DatabaseContext& context;
            ~End() { context.endRead(); }
        } end{*this};
        return reads();
    }

    // Pending until save(). A row names every column it sets; columns it leaves out are stored as NULL.
    void insertOrUpdate(const QString& table, const DatabaseRow& row);
    void remove(const QString& table, const QVariant& uniqueValue);
    bool hasChanges() const { return !m_pending.empty(); }

    // Writes every pending change in one transaction. Each statement, reads as well, waits for another
    // connection's lock at most the container's busy wait as it begins (DatabaseContainer::busyWaitNow).
    // On failure nothing of it stays: the transaction
    // is rolled back, the pending changes are dropped (a later save never writes them), and the error
    // is thrown.
    void save();
    // Drops the pending changes.
    void rollback() { m_pending.clear(); }

private:
    struct Change {
        const DatabaseTable* table;
        bool isRemoval;
        DatabaseRow row;    // insert-or-update
        QVariant key;       // removal
    };

    DatabaseConnection& connection();
    void beginRead();
    void endRead();
    // Prepared once per statement text; throws `kind` when SQLite refuses it. The wait for another
    // connection's lock is set first.
    QSqlQuery& prepared(const QString& sql, DatabaseError::Kind kind);
    // Sets the connection's busy timeout to what a statement beginning now may wait, when it differs.
    void boundTheWait(DatabaseError::Kind kind);
    void apply(const Change& change);

    std::shared_ptr<const DatabaseContainer> m_container;
    std::unique_ptr<DatabaseConnection> m_connection;
    std::map<QString, QSqlQuery> m_statements; // after the connection: dropped before it closes
    std::vector<Change> m_pending;
    int m_busyWaitMs = -1; // as last set on the connection; -1: its own
};

} // namespace tessarune
