#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tessarune {

// Equality with one value; an invalid QVariant (QVariant()) matches NULL.
struct DatabaseCondition {
    QString column;
    QVariant value;
};

struct DatabaseSortOrder {
    enum class Comparison {
        binary,            // SQLite's own order (texts by code point)
        localizedStandard, // as file names are listed: current locale, case-insensitive, digits by value
    };
    QString column;
    bool ascending = true;
    Comparison comparison = Comparison::binary;
};

struct DatabaseFetchRequest {
    QString table;
    std::optional<DatabaseCondition> condition;
    std::vector<DatabaseSortOrder> sortBy; // ties keep insertion order
    std::optional<int> limit;
};

} // namespace tessarune
