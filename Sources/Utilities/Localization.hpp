#pragma once

#include <QString>

namespace tessarune {

// The string table that L uses, and loc without a table: keyed by the text itself (Qt's id-based
// translations), so that lupdate finds every key written in L(), loc() or QT_TRID_NOOP().
inline constexpr const char* defaultStringTable = "Localizable";

// The translation of `key` in the default table for the current locale, or `key` itself when there is
// none. `comment` is for translators only and never changes the result.
QString L(const char* key, const char* comment);
// The same without a comment: the Settings editors' texts, whose Japanese text is the key. Values are
// filled in after the lookup with one multi-argument QString::arg, so that a value holding "%1" is
// never expanded again.
QString L(const char* key);

// The same with a named table (the installed translators' context); no table means the default one.
QString loc(const char* key, const char* table = nullptr, const char* comment = nullptr);

} // namespace tessarune
