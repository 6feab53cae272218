/*
 * Compares recent items and converts them to and from JSON objects. toJson and fromJson use the
 * same four keys, so a key changed in one must change in the other.
 */
#include "Data/Stores/RecentItem.hpp"

#include "Utilities/TextNormalization.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune::data {

// Texts go through nfcEquals, so a composed and a decomposed spelling of one text count as equal.
bool RecentItem::operator==(const RecentItem& other) const {
    return nfcEquals(id, other.id) && nfcEquals(title, other.title) && nfcEquals(symbol, other.symbol) &&
           timestamp == other.timestamp;
}

JsonValue RecentItem::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonString(id);
    object["title"] = jsonString(title);
    object["symbol"] = jsonString(symbol);
    object["timestamp"] = jsonDate(timestamp);
    return object;
}

RecentItem RecentItem::fromJson(const JsonReader& reader) {
    reader.requireObject();
    RecentItem item;
    item.id = reader.string("id");
    item.title = reader.string("title");
    item.symbol = reader.string("symbol");
    item.timestamp = reader.at("timestamp").date();
    return item;
}

} // namespace tessarune::data
