#pragma once

#include "Data/Models/Menu.hpp"
#include "Features/Settings/MenuEditor/ItemDragState.hpp"
#include "Features/Settings/MenuEditor/ItemListLayout.hpp"
#include "Features/Settings/MenuEditor/TextDropTarget.hpp"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;

namespace tessarune {

class AddPill;
class DesktopAppIndex;
class DesktopMotionSettings;
class LurelIconRenderer;
class MenuItemListModel;
class MenuItemListView;

// The items of the menu shown in the menu editor: a header with the item count, the controller's
// write error as a banner, then a list menu's items or a ring menu's slots (free slots as empty-slot
// rows) in one painted view, an add pill and, for a ring with free slots or items without a slot of
// their own, a compact button; a menu without items shows one large add prompt instead. Rows drag and
// take drops (see ItemDragState). It owns no menu data: every user action goes out as a signal, and
// the host configures it again in place after each publish, so hover and a drag under way survive.
class MenuItemListSection final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString menuName;
        MenuType menuType = MenuType::pie;
        SharedMenuItems items; // in display order, read in place
        bool isFull = false;
        std::optional<QString> writeError;
        std::optional<QUuid> selectedItemID;
    };
    static constexpr int sectionSpacing = 14;

    explicit MenuItemListSection(DesktopAppIndex& apps, DesktopMotionSettings* motion = nullptr,
                                 QWidget* parent = nullptr);
    ~MenuItemListSection() override;

    // `allMenus` names the targets of open-menu items; it is not kept.
    void setContent(Content content, const std::vector<Menu>& allMenus);
    void setSelectedItemID(const std::optional<QUuid>& itemID);
    // Inserts an item opening the dropped menu at the position; false when nothing was inserted (the
    // drop is then refused). Without one, every menu drop is refused.
    using MenuInserter = std::function<bool(const QUuid& menuID, int64_t position)>;
    void setMenuInserter(MenuInserter insert) { m_insertMenu = std::move(insert); }

    const Content& content() const { return m_content; }
    const ItemListLayout& rowLayout() const;
    const ItemDragState& dragState() const { return m_drag; }
    // The name shown for the target of an open-menu item ("(削除済み)" when it is gone); none for
    // any other item.
    std::optional<QString> submenuName(const MenuItem& item) const;

    MenuItemListView* rows() const { return m_rows; }
    // The row of the first item with this id, of a free slot; -1 when none is shown.
    int rowOf(const QUuid& itemID) const;
    int rowOfSlot(int64_t slot) const;
    // The row's frame where it is drawn now, in global coordinates; empty when there is no such row.
    QRect rowGlobalRect(int row) const;
    QString countText() const;
    bool showsBanner() const;
    QString bannerText() const;
    AddPill* addPill() const { return m_add; }
    QAbstractButton* compactButton() const { return m_compact; }
    QAbstractButton* emptyPrompt() const { return m_emptyPrompt; }
    bool rowsAnimating() const;
    // The row is new and still fading in.
    bool rowFading(int row) const;

signals:
    // The host turns these into the menu's edits.
    void addItemRequested();
    void deleteItemRequested(const tessarune::MenuItem& item);
    void reorderRequested(const std::vector<QUuid>& ids);
    void moveToSlotRequested(const QUuid& itemID, int64_t slot);
    void addItemAtSlotRequested(int64_t slot);
    void compactRequested();
    // A row was clicked: the host's selection becomes that item.
    void itemSelected(const QUuid& itemID);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();
    void syncDragLooks();
    void rowClicked(int row);
    void deleteRow(int row);
    ItemDropTarget targetOf(int row) const;
    bool handleDrop(const ItemDropTarget& target, const QStringList& texts);
    void targeted(const ItemDropTarget& target, bool inside);
    void startDrag(int row, QPoint pressAt);
    std::vector<QUuid> shownIDs() const;
    bool reduceMotion() const;

    DesktopAppIndex& m_apps;
    DesktopMotionSettings* m_motion;
    std::unique_ptr<LurelIconRenderer> m_icons;
    Content m_content;
    MenuItemListModel* m_model;
    ItemDragState m_drag;
    MenuInserter m_insertMenu;
    std::vector<std::pair<QUuid, int64_t>> m_rowSignature; // what a change of animates the rows

    QLabel* m_count;
    QWidget* m_banner;
    QLabel* m_bannerText;
    MenuItemListView* m_rows;
    QWidget* m_addRow;
    AddPill* m_add;
    QAbstractButton* m_compact;
    QAbstractButton* m_emptyPrompt;
    QWidget* m_marker;
    QWidget* m_dropBorder;
    TextDropTarget m_sectionDrops;
};

} // namespace tessarune
