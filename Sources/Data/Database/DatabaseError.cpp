#include "Data/Database/DatabaseError.hpp"

#include <QSqlError>

namespace tessarune {

DatabaseError::DatabaseError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message) {}

DatabaseError DatabaseError::fromSql(Kind kind, const QString& what, const QSqlError& error) {
    // SQLITE_CORRUPT (11) and SQLITE_NOTADB (26), also as extended codes (low byte).
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    if (isNumber && ((code & 0xff) == 11 || (code & 0xff) == 26)) {
        kind = Kind::damaged;
    }
    DatabaseError result(kind, what + QStringLiteral(": ") + error.text());
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), also as extended codes.
    result.m_heldElsewhere = isNumber && ((code & 0xff) == 5 || (code & 0xff) == 6);
    return result;
}

} // namespace tessarune
