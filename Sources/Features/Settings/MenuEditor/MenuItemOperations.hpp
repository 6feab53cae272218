#pragma once

#include "Data/Models/Menu.hpp"
#include "Features/Settings/MenuEditor/MenuClipboard.hpp"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessarune {

class MenuSelection;
class MenusController;
struct MenuItemEdit;

// Every edit of one menu's items and site domain, as the detail column of that menu offers them.
// Each operation is one change that the menus controller applies to the menu as it stands when the
// change's turn comes (so quick edits never undo each other); positions that depend on the menu
// (free slots, the slot after the selection) are worked out then too. New item ids are made at the
// call, so the selection changes at once, before anything is written. Main thread only.
class MenuItemOperations {
public:
    // `selection` holds the selected item; `clipboard` is the profile editor's. Both outlive this.
    MenuItemOperations(MenusController& menus, const QUuid& menuID, MenuSelection& selection,
                       MenuClipboardKeeper& clipboard);

    const QUuid& menuID() const { return m_menuID; }
    // The menu as the controller last published it; absent once it is deleted.
    std::optional<Menu> menu() const;

    void addItem();
    void addItemAtSlot(int64_t slot);
    // The delete button's path: a selection naming the item is cleared first.
    // `removed` (optional) hears whether the item is gone once the change is stored or refused.
    void removeItem(QUuid id, std::function<void(bool removed)> removed = {});
    // The inspector's commit: the stored item keeps its slot.
    void commitItem(const MenuItemEdit& edit);
    void insert(const MenuItem& item, int64_t position, bool pushing);
    // False when the item cannot land in the menu as shown (nothing is started then).
    bool insertOpenMenuAction(const QUuid& targetID, int64_t position, bool pushing);
    void moveItemToSlot(const QUuid& id, int64_t slot);
    void compactOrders();
    void reorderItems(std::vector<QUuid> ids);
    void setDomain(std::optional<QString> domain);

    // Ctrl+C: the selected item of this menu into the clipboard, with a notice. False when none is.
    bool copySelectedAction();
    // Ctrl+V: the clipboard's item (a fresh copy) or an item opening the copied menu, placed after
    // the selected item. False when nothing was started.
    bool pasteClipboard();

    // The rules, on a menu value; each answers whether it changed the menu.
    static MenuItem newItem(const QUuid& id, int64_t order);
    static MenuItem openMenuItem(const QUuid& id, const Menu& target);
    static MenuItem pastedCopy(const QUuid& id, const MenuItem& copied);
    // Whether `menu` may take `item`: an open-menu item only opens what the inspector's picker offers
    // (Menu::openableTargets), whether it comes from a drop, a paste or the picker.
    static bool mayHold(const Menu& menu, const MenuItem& item, const std::vector<Menu>& menus);
    static bool addingItem(Menu& menu, const MenuItem& item);
    static bool addingItemAtSlot(Menu& menu, const MenuItem& item, int64_t slot);
    static bool inserting(Menu& menu, const MenuItem& item, int64_t position, bool pushing);
    // Where a paste lands: after `selected` (the slot after it in a ring, the next row in a list),
    // else the lowest free slot or the end.
    static int64_t pastePosition(const Menu& menu, const std::optional<QUuid>& selected);
    static bool reordering(Menu& menu, const std::vector<QUuid>& ids);
    // Sets the items; false when they are the ones the menu holds.
    static bool replacingItems(Menu& menu, std::vector<MenuItem> items);

private:
    void change(const char* what, std::function<bool(Menu&)> change);
    // A change that makes the item `newID`: selected at once when it applies to the menu as shown,
    // not started at all when it does not.
    bool changeSelecting(const char* what, std::function<bool(Menu&)> apply, const QUuid& newID);
    // Inserts an item that is built when the change's turn comes; `position` reads that menu.
    bool insertBuilt(std::function<std::optional<MenuItem>()> build, std::function<int64_t(const Menu&)> position,
                     bool pushing, const QUuid& newID);

    bool insertOpenMenu(const QUuid& targetID, std::function<int64_t(const Menu&)> position, bool pushing);

    MenusController& m_menus;
    QUuid m_menuID;
    MenuSelection& m_selection;
    MenuClipboardKeeper& m_clipboard;
};

} // namespace tessarune
