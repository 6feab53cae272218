#pragma once

#include <QString>

#include <optional>

namespace tessarune {

// User-facing text compares by canonical equivalence.
QString nfc(const QString& text);
bool nfcEquals(const QString& a, const QString& b);
size_t nfcHash(const QString& text, size_t seed = 0);
// Optional texts: absent equals only absent; the hash feeds presence first.
bool nfcEquals(const std::optional<QString>& a, const std::optional<QString>& b);
size_t nfcHash(const std::optional<QString>& text, size_t seed = 0);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of `text` (all of it when it has no more).
QString graphemePrefix(const QString& text, qsizetype count);

// Unicode White_Space characters and line breaks removed from both ends.
QString trimWhitespaceAndNewlines(const QString& text);

} // namespace tessarune
