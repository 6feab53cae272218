#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessarune {

// A named action kept in the library for reuse, optionally filed under a group and given an icon;
// identified by `id`, which never changes.
class SavedAction {
public:
    SavedAction(const QUuid& id, const QString& name, Action value,
                std::optional<QString> group = std::nullopt, std::optional<LurelIcon> icon = std::nullopt);

    const QUuid& id() const { return m_id; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const Action& value() const { return m_value; }
    void setValue(Action value) { m_value = std::move(value); }
    // Absent: the entry belongs to no group.
    const std::optional<QString>& group() const { return m_group; }
    void setGroup(std::optional<QString> group) { m_group = std::move(group); }
    const std::optional<LurelIcon>& icon() const { return m_icon; }
    void setIcon(std::optional<LurelIcon> icon) { m_icon = std::move(icon); }

    JsonValue toJson() const;
    static SavedAction fromJson(const JsonReader& reader);

    // Texts compare by canonical equivalence.
    bool operator==(const SavedAction& other) const;

private:
    QUuid m_id;
    QString m_name;
    Action m_value;
    std::optional<QString> m_group;
    std::optional<LurelIcon> m_icon;
};

size_t qHash(const SavedAction& action, size_t seed = 0) noexcept;

} // namespace tessarune
