/*
 * Builds a menu trigger, converts it to and from JSON and hashes it. Reading passes the whole
 * object to readOperationMode, whereas the kind is decoded from its own nested object. The hash
 * takes the same three fields that the defaulted equality compares.
 */
#include "Data/Models/Trigger.hpp"
#include "Utilities/JsonReader.hpp"

namespace tessarune {

Trigger::Trigger(const QUuid& id, TriggerKind kind, OperationMode operationMode)
    : m_id(id)
    , m_kind(std::move(kind))
    , m_operationMode(operationMode) {}

JsonValue Trigger::toJson() const {
    JsonValue object = JsonValue::object();
    object["id"] = jsonUuid(m_id);
    object["kind"] = m_kind.toJson();
    object["operationMode"] = jsonEnum(m_operationMode);
    return object;
}

Trigger Trigger::fromJson(const JsonReader& reader) {
    const QUuid id = reader.uuid("id");
    TriggerKind kind = TriggerKind::fromJson(reader.at("kind"));
    return Trigger(id, std::move(kind), readOperationMode(reader));
}

size_t qHash(const Trigger& trigger, size_t seed) noexcept {
    return qHashMulti(seed, trigger.id(), trigger.kind(), trigger.operationMode());
}

} // namespace tessarune
