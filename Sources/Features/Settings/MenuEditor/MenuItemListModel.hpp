#pragma once

#include "Data/Models/Menu.hpp"
#include "Features/Settings/MenuEditor/ItemListLayout.hpp"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

class DesktopAppIndex;

// The rows of the menu editor's item list (see ItemListLayout) as a list model over the menu's items
// as the controller published them. A new snapshot is applied as row-level changes: the rows that
// stayed are kept and only those that look different report a change; one row moved is a move; any
// other difference is the removal and insertion of the changed stretch alone, never a reset. Texts
// are made when asked, so only rows on screen cost their description.
class MenuItemListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using Kind = ItemListLayout::Row::Kind;
    enum Role {
        KindRole = Qt::UserRole + 1, // int(Kind)
        ItemIDRole,                  // item and loose rows
        SlotRole,                    // empty-slot rows
        NumberRole,                  // the one-based slot or position
        SubtitleRole,                // see ItemRow::subtitle
        OpensMenuRole,
        SelectedRole,
    };

    explicit MenuItemListModel(DesktopAppIndex& apps, QObject* parent = nullptr);

    // What an item's row is called: its title on one line.
    static QString spokenTitle(const MenuItem& item);

    // `items` are read in place, in display order. `submenuNames`: target menu id -> its name, for
    // the items that open one.
    void setContent(MenuType type, SharedMenuItems items, const std::optional<QUuid>& selectedItemID,
                    QHash<QUuid, QString> submenuNames);
    void setSelectedItemID(const std::optional<QUuid>& itemID);

    MenuType menuType() const { return m_type; }
    const std::optional<QUuid>& selectedItemID() const { return m_selectedItemID; }
    const std::vector<MenuItem>& items() const { return *m_items; }
    const ItemListLayout& layout() const { return m_layout; }
    Kind kind(int row) const { return m_layout.rows[size_t(row)].kind; }
    // The item of an item or loose row; null for an empty slot.
    const MenuItem* item(int row) const;
    // The row of the first item with this id, of a free slot; -1 when none is shown.
    int rowOf(const QUuid& itemID) const;
    int rowOfSlot(int64_t slot) const;
    // "メニュー: " and the target's name, or "(削除済み)" when it is gone; none for other items.
    std::optional<QString> submenuName(const MenuItem& item) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A row's identity across snapshots: an item (and which of the items sharing its id) or a slot.
    struct Key {
        QUuid id;
        int occurrence = 0;
        int64_t slot = -1; // empty slots only
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::vector<Key> keysOf(const ItemListLayout& layout, const std::vector<MenuItem>& items) const;
    bool isSelected(int row) const;

    DesktopAppIndex& m_apps;
    MenuType m_type = MenuType::pie;
    SharedMenuItems m_items;
    ItemListLayout m_layout;
    std::vector<Key> m_keys;
    std::optional<QUuid> m_selectedItemID;
    QHash<QUuid, QString> m_submenuNames;
};

} // namespace tessarune
