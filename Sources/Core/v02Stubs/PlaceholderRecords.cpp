#include "Core/v02Stubs/PlaceholderRecords.hpp"
#include "Utilities/JsonReader.hpp"

#include <QHashFunctions>

namespace tessarune {

namespace {

// A key that is missing or null reads as absent.
std::optional<QString> optionalText(const JsonReader& reader, std::string_view key) {
    if (const std::optional<JsonReader> value = reader.optional(key); value && !value->isNull()) {
        return value->string();
    }
    return std::nullopt;
}

} // namespace

JsonValue RecentItem::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonUuid(id);
    object["title"] = jsonString(title);
    putOptional(object, "subtitle", subtitle);
    return object;
}

RecentItem RecentItem::fromJson(const JsonReader& reader) {
    reader.requireObject();
    RecentItem item;
    item.id = reader.at("id").uuid();
    item.title = reader.string("title");
    item.subtitle = optionalText(reader, "subtitle");
    return item;
}

size_t qHash(const RecentItem& item, size_t seed) noexcept {
    return qHashMulti(seed, item.id, item.title, item.subtitle.value_or(QString()), item.subtitle.has_value());
}

JsonValue SmartSuggestion::toJson() const {
    JsonValue object = JsonValue::object();
    object["title"] = jsonString(title);
    putOptional(object, "detail", detail);
    return object;
}

SmartSuggestion SmartSuggestion::fromJson(const JsonReader& reader) {
    reader.requireObject();
    SmartSuggestion suggestion;
    suggestion.title = reader.string("title");
    suggestion.detail = optionalText(reader, "detail");
    return suggestion;
}

size_t qHash(const SmartSuggestion& suggestion, size_t seed) noexcept {
    return qHashMulti(seed, suggestion.title, suggestion.detail.value_or(QString()), suggestion.detail.has_value());
}

} // namespace tessarune
