/*
 * Compares, hashes and converts to and from JSON a named trigger. Identity, name, kind and
 * operation mode all take part in equality and in the hash, so a new field belongs in both as well
 * as in the two JSON functions.
 */
#include "Data/Models/SavedTrigger.hpp"

#include "Utilities/TextNormalization.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

SavedTrigger::SavedTrigger(const QUuid& id, const QString& name, TriggerKind kind,
                           OperationMode operationMode)
    : m_id(id)
    , m_name(name)
    , m_kind(std::move(kind))
    , m_operationMode(operationMode) {}

bool SavedTrigger::operator==(const SavedTrigger& other) const {
    return m_id == other.m_id && nfcEquals(m_name, other.m_name) && m_kind == other.m_kind &&
           m_operationMode == other.m_operationMode;
}

JsonValue SavedTrigger::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonUuid(m_id);
    object["name"] = jsonString(m_name);
    object["kind"] = m_kind.toJson();
    object["operationMode"] = jsonEnum(m_operationMode);
    return object;
}

SavedTrigger SavedTrigger::fromJson(const JsonReader& reader) {
    const QUuid id = reader.uuid("id");
    const QString name = reader.string("name");
    TriggerKind kind = TriggerKind::fromJson(reader.at("kind"));
    return SavedTrigger(id, name, std::move(kind), readOperationMode(reader));
}

size_t qHash(const SavedTrigger& trigger, size_t seed) noexcept {
    // The name is reduced to its nfcHash first, since qHashMulti would otherwise hash the raw text
    // and break agreement with the nfcEquals test in operator==. The seed enters once, through
    // qHashMulti.
    return qHashMulti(seed, trigger.id(), nfcHash(trigger.name()), trigger.kind(), trigger.operationMode());
}

} // namespace tessarune
