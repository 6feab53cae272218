#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessarune {

// The emoji the icon picker offers, each with English, romaji and Japanese keywords. Constant; main
// thread.
namespace EmojiCatalog {

struct Entry {
    QString emoji; // as the user sees it, possibly several code points
    QStringList keywords;

    bool operator==(const Entry&) const = default;
};

const std::vector<Entry>& all();
// The whole table for a blank query; else, in table order, the entries whose emoji equals the query
// as given or one of whose keywords contains the trimmed, lower-cased query.
std::vector<Entry> search(const QString& query);
// The same over any table (tests give a fixture).
std::vector<Entry> search(const std::vector<Entry>& table, const QString& query);

} // namespace EmojiCatalog

} // namespace tessarune
