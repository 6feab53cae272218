#pragma once

#include "Data/Database/DatabaseSchema.hpp"

#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

namespace tessarune {

// Where a store keeps its data: a file, or memory only (tests, previews). In memory, each context
// has its own data, which last as long as the context.
class DatabaseConfiguration {
public:
    static DatabaseConfiguration file(const QString& path) { return DatabaseConfiguration(path); }
    static DatabaseConfiguration inMemory() { return DatabaseConfiguration(QString()); }

    bool isInMemory() const { return m_path.isEmpty(); }
    QString filePath() const { return m_path; }

private:
    explicit DatabaseConfiguration(QString path)
        : m_path(std::move(path)) {}
    QString m_path;
};

// A schema with its configuration, checked once when made. It holds no connection: each
// DatabaseContext opens its own on the thread that uses it.
class DatabaseContainer {
public:
    // For a file, opens it once on the calling thread: a new file gets the schema, an existing one must
    // hold the same schema version. Throws DatabaseError (damaged, openFailed, incompatibleSchema).
    static std::shared_ptr<const DatabaseContainer> open(DatabaseSchema schema, DatabaseConfiguration configuration);

    ~DatabaseContainer();
    DatabaseContainer(const DatabaseContainer&) = delete;
    DatabaseContainer& operator=(const DatabaseContainer&) = delete;

    const DatabaseSchema& schema() const { return m_schema; }
    const DatabaseConfiguration& configuration() const { return m_configuration; }

    // A file that open() made is written without flushing (nothing in it is the user's yet, and the
    // flushes would stall the caller, usually the program's start). It goes to disk whole when the next
    // connection to it closes, usually on a store's worker thread, or at the latest when the container ends.
    bool awaitsFlush() const { return m_awaitsFlush.load(); }
    void flushIfNew() const; // any thread; a failed flush is tried again at the next call

    // How long a statement waits at most for another connection's lock (another program holding the
    // file); set from any thread, taken by each statement as it begins. Absent: the connection's own.
    void setWriteBusyWait(std::chrono::milliseconds wait) const;
    std::chrono::milliseconds writeBusyWait() const;
    // From now on no statement waits for such a lock past `deadline`, whatever the busy wait: the
    // quit's settle, which an attempt begun near its end must not outlast. Any thread.
    void setWaitDeadline(QDeadlineTimer deadline) const;
    // What a statement that begins now may wait: the busy wait, cut to the time left before the
    // deadline.
    std::chrono::milliseconds busyWaitNow() const;

private:
    DatabaseContainer(DatabaseSchema schema, DatabaseConfiguration configuration)
        : m_schema(std::move(schema))
        , m_configuration(std::move(configuration)) {}

    DatabaseSchema m_schema;
    DatabaseConfiguration m_configuration;
    mutable std::atomic<bool> m_awaitsFlush{false};
    mutable std::atomic<int> m_writeBusyWaitMs{-1};
    // On the steady clock; the most it holds: none.
    mutable std::atomic<std::chrono::steady_clock::rep> m_waitDeadline{std::chrono::steady_clock::duration::max().count()};
};

} // namespace tessarune
