#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tessarune {

// English and Japanese keywords for the symbols people use most, so that a word such as "検索"
// finds "magnifyingglass". Built once; main thread.
namespace SymbolKeywords {

// The curated pairs in table order.
const std::vector<std::pair<QString, QStringList>>& table();
// The same, keyed by exact symbol name.
const QHash<QString, QStringList>& map();
// Whether `map` holds `name` and one of its keywords, lower-cased, contains `query`.
bool matches(const QString& name, const QString& query);
// What a screen reader says for the symbol: its first Japanese keyword (and "塗り" for a filled
// symbol, so that it differs from the outlined one), else its name's parts put
// into Japanese word by word ("arrow.up.circle" -> "矢印 上 丸"); a part without a Japanese word
// stays as it is.
QString readableName(const QString& name);

} // namespace SymbolKeywords

} // namespace tessarune
