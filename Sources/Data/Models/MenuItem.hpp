#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/RingAppearance.hpp"
#include "Utilities/JsonForward.hpp"

#include <QHash>
#include <QString>
#include <QStringList>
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
    static bool isSlotOrdered(const std::vector<MenuItem>& items);

    // Ring slots. A limit below 1 is outside these rules' domain; callers pass 12.
    static std::optional<int64_t> firstFreeSlot(const std::vector<MenuItem>& items, int64_t limit);
    static size_t pasteIndex(const std::vector<QUuid>& ids, const std::optional<QUuid>& selected);
    static int64_t pasteSlot(const std::vector<MenuItem>& items, const std::optional<QUuid>& selected,
                             int64_t limit);
    // None when the ring already holds `limit` items.
    static std::optional<std::vector<MenuItem>> itemsInserting(const MenuItem& item, std::vector<MenuItem> items,
                                                               int64_t slot, int64_t limit);
    static std::vector<MenuItem> itemsRemoving(const QUuid& id, std::vector<MenuItem> items);
    static std::vector<MenuItem> itemsMovingToSlot(std::vector<MenuItem> items, const QUuid& id, int64_t slot);
    static std::vector<MenuItem> itemsCompacted(std::vector<MenuItem> items);
    static std::vector<QUuid> reorderedIDs(std::vector<QUuid> ids, const QUuid& moving, const QUuid& onto);

    // Selection keys.
    static const QStringList& selectionKeyPool();
    QString defaultSelectionKey() const;
    QString resolvedSelectionKey() const;
    static QHash<QUuid, QString> resolvedSelectionKeys(const std::vector<MenuItem>& items);
    static std::optional<MenuItem> selectionKeyIsTaken(const QString& key, const MenuItem& editing,
                                                       const std::vector<MenuItem>& items);
    static std::optional<QString> sanitizedSelectionKey(const QString& typed);
    static std::optional<MenuItem> itemForSelectionKey(const QString& pressed, const std::vector<MenuItem>& items);

    JsonValue toJson() const;
    static MenuItem fromJson(const JsonReader& reader);

    friend bool operator==(const MenuItem& a, const MenuItem& b);

private:
    QUuid m_id;
};

size_t qHash(const MenuItem& item, size_t seed = 0) noexcept;

} // namespace tessarune
