#pragma once

#include "Data/Models/Menu.hpp"
#include "Features/Settings/MenuEditor/ItemDragState.hpp"
#include "Features/Settings/MenuEditor/ItemListLayout.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/TextDropTarget.hpp"

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace tessarune {

class AddPill;
class DesktopAppIndex;
class DesktopMotionSettings;
class EmptySlotRow;
class ItemRowsBox;
class LurelIconRenderer;
class MenuItemListModel;

// The items of the menu shown in the menu editor: a header with the item count, the controller's
// write error as a banner, then a list menu's items as rows or a ring menu's slots (free slots as
// empty-slot rows), an add pill and, for a ring with free slots or items without a slot of their
// own, a compact button; a menu without items shows one large add prompt instead. Rows drag and
// take drops (see ItemDragState). It owns no menu data: every user action goes out through the
// callbacks, and the host configures it again in place after each publish, so hover and a drag
// under way survive.
class MenuItemListSection final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString menuName;
        MenuType menuType = MenuType::pie;
        std::vector<MenuItem> items; // in display order
        bool isFull = false;
        std::optional<QString> writeError;
        std::optional<QUuid> selectedItemID;
    };
    static constexpr int sectionSpacing = 14;
    static constexpr int rowSpacing = 5;

    explicit MenuItemListSection(DesktopAppIndex& apps, DesktopMotionSettings* motion = nullptr,
                                 QWidget* parent = nullptr);
    ~MenuItemListSection() override;

    // `allMenus` names the targets of open-menu items; it is not kept.
    void setContent(Content content, const std::vector<Menu>& allMenus);
    void setSelectedItemID(const std::optional<QUuid>& itemID);

    const Content& content() const { return m_content; }
    const ItemListLayout& rowLayout() const;
    const ItemDragState& dragState() const { return m_drag; }
    // The name shown for the target of an open-menu item ("(削除済み)" when it is gone); none for
    // any other item.
    std::optional<QString> submenuName(const MenuItem& item) const;

    ItemRow* itemRow(const QUuid& itemID) const;
    EmptySlotRow* emptySlotRow(int64_t slot) const;
    // Item and empty-slot rows in the order they are shown.
    std::vector<QWidget*> rows() const;
    QString countText() const;
    bool showsBanner() const;
    QString bannerText() const;
    AddPill* addPill() const { return m_add; }
    QAbstractButton* compactButton() const { return m_compact; }
    QAbstractButton* emptyPrompt() const { return m_emptyPrompt; }
    bool rowsAnimating() const;
    // The row is new and still fading in.
    bool rowFading(QWidget* row) const;

    // The host turns these into the menu's edits.
    std::function<void()> onAddItem;
    std::function<void(const MenuItem&)> onDeleteItem;
    std::function<void(const std::vector<QUuid>&)> onReorder;
    std::function<void(const QUuid&, int64_t)> onInsertMenu;
    std::function<void(const QUuid&, int64_t)> onMoveToSlot;
    std::function<void(int64_t)> onAddItemAtSlot;
    std::function<void()> onCompact;
    // A row was clicked: the host's selection becomes that item.
    std::function<void(const QUuid&)> onSelectItem;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild(bool hadRows);
    void syncDragLooks();
    // The rows follow the model's changes: rows that leave are parked until the publish ends, so that
    // one coming back elsewhere is the same widget; what is still parked then goes.
    void parkRows(int first, int last);
    QWidget* unparkRow(int row);
    void dropParkedRows();
    void configureRows(int first, int last);
    ItemRow::State rowState(int row, const ItemRow* shown) const;
    void wireItemRow(ItemRow* row, const MenuItem& item, bool takesDrops);
    void wireEmptySlot(EmptySlotRow* row, int64_t slot);
    bool handleDrop(const ItemDropTarget& target, const QStringList& texts);
    void targeted(const ItemDropTarget& target, bool inside);
    void startDrag(ItemRow* row, const QUuid& itemID);
    void refreshHover();
    std::vector<QUuid> shownIDs() const;
    bool reduceMotion() const;

    DesktopAppIndex& m_apps;
    DesktopMotionSettings* m_motion;
    std::unique_ptr<LurelIconRenderer> m_icons;
    Content m_content;
    MenuItemListModel* m_model;
    ItemDragState m_drag;
    QStringList m_rowSignature; // what a change of animates the rows

    QLabel* m_count;
    QWidget* m_banner;
    QLabel* m_bannerText;
    ItemRowsBox* m_rowsBox;
    QWidget* m_addRow;
    AddPill* m_add;
    QAbstractButton* m_compact;
    QAbstractButton* m_emptyPrompt;
    QWidget* m_marker;
    QWidget* m_dropBorder;
    TextDropTarget m_sectionDrops;
    std::vector<QWidget*> m_shownRows; // one a row of the model
    QMultiHash<QUuid, ItemRow*> m_parkedItems;
    QHash<int64_t, EmptySlotRow*> m_parkedSlots;
};

} // namespace tessarune
