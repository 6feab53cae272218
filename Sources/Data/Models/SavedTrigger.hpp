#pragma once

#include "Data/Models/OperationMode.hpp"
#include "Data/Models/TriggerKind.hpp"

#include <QString>
#include <QUuid>

namespace tessarune {

// A named trigger kept in the library for reuse; identified by `id`, which never changes.
class SavedTrigger {
public:
    SavedTrigger(const QUuid& id, const QString& name, TriggerKind kind, OperationMode operationMode);

    const QUuid& id() const { return m_id; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const TriggerKind& kind() const { return m_kind; }
    void setKind(TriggerKind kind) { m_kind = std::move(kind); }
    OperationMode operationMode() const { return m_operationMode; }
    void setOperationMode(OperationMode mode) { m_operationMode = mode; }

    JsonValue toJson() const;
    static SavedTrigger fromJson(const JsonReader& reader);

    // Names compare by canonical equivalence, like all user-facing text.
    bool operator==(const SavedTrigger& other) const;

private:
    QUuid m_id;
    QString m_name;
    TriggerKind m_kind;
    OperationMode m_operationMode;
};

size_t qHash(const SavedTrigger& trigger, size_t seed = 0) noexcept;

} // namespace tessarune
