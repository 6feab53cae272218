#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessarune {

// The symbol names the icon picker offers, each with its search keywords, read once from the list
// built into the program, and the ranking of names against a typed query. Main thread.
namespace SymbolLibrary {

inline constexpr QStringView listResource = u":/tessarune/symbol-list.txt";

struct Entry {
    QString name;
    QStringList keywords; // as listed, possibly empty

    bool operator==(const Entry&) const = default;
};

// Lines of "name" or "name<TAB>keyword,keyword"; empty lines and pieces are dropped.
std::vector<Entry> parse(const QString& text);

// The list built into the program, and its names in list order.
const std::vector<Entry>& entries();
const QStringList& allNames();

// A query as the search takes it: blanks trimmed from both ends, lower-cased.
QString prepareQuery(const QString& query);

// The rank of one symbol for a prepared query; absent when it does not match.
std::optional<int> score(const QString& name, const QStringList& keywords, const QString& preparedQuery);

// Names for the query, best first, at most `limit` of them; a blank query gives every name.
QStringList search(const QString& query, qsizetype limit);
QStringList search(const std::vector<Entry>& list, const QString& query, qsizetype limit);

} // namespace SymbolLibrary

} // namespace tessarune
