/*
 * Compares, hashes and converts to and from JSON a named action with its optional group and icon.
 * Equality and the hash cover the same five fields and must stay in step, because equal actions
 * have to hash alike. The JSON keys written by toJson are the ones fromJson reads back, with group
 * and icon as the optional ones.
 */
#include "Data/Models/SavedAction.hpp"

#include "Data/Models/ValueHash.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

SavedAction::SavedAction(const QUuid& id, const QString& name, Action value, std::optional<QString> group,
                         std::optional<LurelIcon> icon)
    : m_id(id)
    , m_name(name)
    , m_value(std::move(value))
    , m_group(std::move(group))
    , m_icon(std::move(icon)) {}

bool SavedAction::operator==(const SavedAction& other) const {
    return m_id == other.m_id && nfcEquals(m_name, other.m_name) && m_value == other.m_value &&
           nfcEquals(m_group, other.m_group) && m_icon == other.m_icon;
}

size_t qHash(const SavedAction& action, size_t seed) noexcept {
    seed = qHash(action.id(), seed);
    // Equality uses nfcEquals, so "é" as one code point or as e plus an accent counts as the same
    // name; a plain qHash could give those equal names different hashes.
    seed = nfcHash(action.name(), seed);
    seed = qHash(action.value(), seed);
    seed = nfcHash(action.group(), seed);
    return hashOptional(action.icon(), seed);
}

JsonValue SavedAction::toJson() const {
    JsonValue json{{"id", jsonUuid(m_id)}, {"name", jsonString(m_name)}, {"value", m_value.toJson()}};
    putOptional(json, "group", m_group);
    putOptional(json, "icon", m_icon, [](const LurelIcon& icon) { return icon.toJson(); });
    return json;
}

SavedAction SavedAction::fromJson(const JsonReader& reader) {
    const QUuid id = reader.uuid("id");
    const QString name = reader.string("name");
    Action value = Action::fromJson(reader.at("value"));
    std::optional<QString> group = reader.optString("group");
    std::optional<LurelIcon> icon = reader.opt("icon", LurelIcon::fromJson);
    return SavedAction(id, name, std::move(value), std::move(group), std::move(icon));
}

} // namespace tessarune
