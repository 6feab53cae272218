#include "Utilities/Localization.hpp"

#include <QCoreApplication>

namespace tessarune {

QString L(const char* key, const char* comment) {
    return loc(key, nullptr, comment);
}

QString L(const char* key) {
    return loc(key);
}

QString loc(const char* key, const char* table, const char* /*comment*/) {
    // The comment is not passed as Qt's disambiguation, which would change which entry is found.
    return QCoreApplication::translate(table ? table : defaultStringTable, key);
}

} // namespace tessarune
