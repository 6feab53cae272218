#pragma once

#include <QString>

namespace tessarune {

// User-facing text compares by canonical equivalence.
QString nfc(const QString& text);
bool nfcEquals(const QString& a, const QString& b);
size_t nfcHash(const QString& text, size_t seed = 0);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);

// Unicode White_Space characters and line breaks removed from both ends.
QString trimWhitespaceAndNewlines(const QString& text);

} // namespace tessarune
