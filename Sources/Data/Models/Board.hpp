#pragma once

#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/MenuItem.hpp"
#include "Utilities/JsonForward.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The older per-application form of a ring's content. A board without application is the global one.
class Board {
public:
    Board(const QUuid& id, QString name, std::optional<QString> appBundleID, std::optional<LurelIcon> icon,
          std::vector<MenuItem> items, std::optional<QString> triggerHint);

    const QUuid& id() const { return m_id; }

    QString name;
    std::optional<QString> appBundleID;
    std::optional<LurelIcon> icon;
    std::vector<MenuItem> items;
    // Kept and carried along; no rule reads it.
    std::optional<QString> triggerHint;

    JsonValue toJson() const;
    static Board fromJson(const JsonReader& reader);

    friend bool operator==(const Board& a, const Board& b);

private:
    QUuid m_id;
};

size_t qHash(const Board& board, size_t seed = 0) noexcept;

} // namespace tessarune
