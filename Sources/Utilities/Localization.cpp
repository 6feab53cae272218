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
    // The default table is keyed by the text itself, as lupdate writes it for `qtTrId` (the build
    // declares L and loc to it as aliases); a named table is an installed translator's context. The
    // comment is not passed on, so it never changes which entry is found.
    return table ? QCoreApplication::translate(table, key) : qtTrId(key);
}

} // namespace tessarune
