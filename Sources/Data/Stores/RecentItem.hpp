#pragma once

#include "Utilities/JsonForward.hpp"

#include <QDateTime>
#include <QString>

namespace tessarune::data {

// An entry of the in-memory list of recently used things. Kept apart (namespace data) from the
// recent-item record of the placeholder service contracts, which has the same short name.
struct RecentItem {
    QString id;
    QString title;
    QString symbol;
    QDateTime timestamp;

    bool operator==(const RecentItem& other) const;

    JsonValue toJson() const;
    static RecentItem fromJson(const JsonReader& reader);
};

} // namespace tessarune::data
