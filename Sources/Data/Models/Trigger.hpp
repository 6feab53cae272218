/*
 * Pairs what a trigger listens for with its operation mode under a fixed identity. Kind and mode
 * can be replaced through setters, while the id is set only at construction.
 */
#pragma once

#include "Data/Models/OperationMode.hpp"
#include "Data/Models/TriggerKind.hpp"

#include <QUuid>

namespace tessarune {

// One trigger of a menu; identified by `id`, which never changes.
class Trigger {
public:
    Trigger(const QUuid& id, TriggerKind kind, OperationMode operationMode);

    const QUuid& id() const { return m_id; }
    const TriggerKind& kind() const { return m_kind; }
    void setKind(TriggerKind kind) { m_kind = std::move(kind); }
    OperationMode operationMode() const { return m_operationMode; }
    void setOperationMode(OperationMode mode) { m_operationMode = mode; }

    JsonValue toJson() const;
    static Trigger fromJson(const JsonReader& reader);

    // Memberwise comparison is enough here because a trigger holds no name; a text field would
    // need nfcEquals, as in SavedTrigger.
    bool operator==(const Trigger&) const = default;

private:
    QUuid m_id;
    TriggerKind m_kind;
    OperationMode m_operationMode;
};

size_t qHash(const Trigger& trigger, size_t seed = 0) noexcept;

} // namespace tessarune
