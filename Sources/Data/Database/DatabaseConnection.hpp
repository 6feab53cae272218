#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QThread>

namespace tessarune {

class DatabaseContainer;

// One SQLite connection under a unique name, opened on the calling thread and usable only there
// (Qt's SQL connections belong to the thread that made them). Opening sets the WAL journal and a busy
// timeout and makes sure the file holds the container's schema.
class DatabaseConnection {
public:
    static constexpr int busyTimeoutMs = 5000;

    explicit DatabaseConnection(const DatabaseContainer& container); // throws DatabaseError
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    QSqlDatabase database() const; // throws invalidRequest on another thread
    QThread* thread() const { return m_thread; }
    bool createdFile() const { return m_createdFile; } // the file did not exist before this connection

private:
    void prepareSchema(const DatabaseContainer& container);

    const DatabaseContainer& m_container;
    QString m_name;
    QThread* m_thread;
    bool m_createdFile = false;
};

} // namespace tessarune
