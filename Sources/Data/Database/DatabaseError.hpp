#pragma once

#include <QString>

#include <stdexcept>

class QSqlError;

namespace tessarune {

// A failure of the store database. `damaged` means SQLite found the file unreadable (not a database,
// or corrupt); the other kinds say which step failed.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind { openFailed, damaged, incompatibleSchema, queryFailed, saveFailed, invalidRequest };

    DatabaseError(Kind kind, const QString& message);

    // Classifies a driver error; corrupt or foreign files become `damaged` whatever the step.
    static DatabaseError fromSql(Kind kind, const QString& what, const QSqlError& error);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // Another connection (as a rule another program) held the file past the busy timeout: the same
    // step may succeed once it lets go.
    bool heldElsewhere() const { return m_heldElsewhere; }

private:
    Kind m_kind;
    QString m_message;
    bool m_heldElsewhere = false;
};

} // namespace tessarune
