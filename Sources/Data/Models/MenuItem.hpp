#pragma once

#include "Core/Services/Boundaries/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "Utilities/JsonReader.hpp"

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarune {

// One slot of a ring menu or one row of a list menu. Everything but the id may change; `order`
// is kept exactly as given, also outside the twelve ring slots.
class MenuItem {
public:
    using LabelDisplay = RingAppearance::LabelDisplay;

    MenuItem(const QUuid& id, QString title, LurelIcon icon, Action action, int64_t order,
             std::optional<QString> selectionKey = std::nullopt,
             std::optional<LabelDisplay> labelDisplay = std::nullopt);
    // The same with a symbol icon of that name.
    MenuItem(const QUuid& id, QString title, const QString& iconName, Action action, int64_t order,
             std::optional<QString> selectionKey = std::nullopt,
             std::optional<LabelDisplay> labelDisplay = std::nullopt);

    const QUuid& id() const { return m_id; }

    QString title;
    LurelIcon icon;
    Action action;
    int64_t order;
    std::optional<QString> selectionKey;
    std::optional<LabelDisplay> labelDisplay;

    // The title with "#n" and "#N" replaced by the one-based slot number.
    QString displayTitle() const { return resolvedTitle(title, order); }
    static QString resolvedTitle(const QString& title, int64_t order);

    // Stable sort by ascending order; items sharing an order keep their list order.
    static std::vector<MenuItem> slotOrdered(const std::vector<MenuItem>& items);

    JsonValue toJson() const;
    static MenuItem fromJson(const JsonReader& reader);

    friend bool operator==(const MenuItem& a, const MenuItem& b);

private:
    QUuid m_id;
};

size_t qHash(const MenuItem& item, size_t seed = 0) noexcept;

} // namespace tessarune
