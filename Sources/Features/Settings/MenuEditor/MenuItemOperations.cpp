/*
 * Changes the items of one menu and keeps the selection in step. The rules are functions that
 * alter a Menu in place and return whether there is anything to write; the methods wrap them in
 * closures and hand these to the menus controller, which runs them when the write's turn comes.
 * Operations that add an item go through changeSelecting, which first runs the rule on a copy of
 * the menu and selects the new item only if that succeeds. Moves, reorders and the domain go
 * straight to the controller. Copy and paste meet through the clipboard keeper, with paste ending
 * in the same insertion path as the other inserts.
 */
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"

#include "Data/Models/MenuItemEdit.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <algorithm>

namespace tessarune {

// The menu is held by id and looked up on each use, so it may disappear while this object lives.
MenuItemOperations::MenuItemOperations(MenusController& menus, const QUuid& menuID, MenuSelection& selection,
                                       MenuClipboardKeeper& clipboard)
    : m_menus(menus)
    , m_menuID(menuID)
    , m_selection(selection)
    , m_clipboard(clipboard) {}

// Hands out a copy, which lets changeSelecting try a rule on it without touching what is stored.
std::optional<Menu> MenuItemOperations::menu() const {
    return m_menus.menu(m_menuID);
}

MenuItem MenuItemOperations::newItem(const QUuid& id, int64_t order) {
    return MenuItem(id, L("新規アクション"), QStringLiteral("keyboard"), Action::emptyKeystroke(), order);
}

// Title and icon are taken from the target as it is at the call. The order 0 is a placeholder:
// inserting places the item by its position argument.
MenuItem MenuItemOperations::openMenuItem(const QUuid& id, const Menu& target) {
    return MenuItem(id, target.name, target.displayIcon(), Action::openMenu(target.id()), 0);
}

MenuItem MenuItemOperations::pastedCopy(const QUuid& id, const MenuItem& copied) {
    // The copy's own selection key and label display would clash or surprise in its new place.
    return MenuItem(id, copied.title, copied.icon, copied.action, 0);
}

// Only an item that opens a menu can be refused here; any other action passes without a look at
// the menus.
bool MenuItemOperations::mayHold(const Menu& menu, const MenuItem& item, const std::vector<Menu>& menus) {
    const auto* open = item.action.as<Action::OpenMenu>();
    return open == nullptr || Menu::mayOpen(menu, item.id(), open->menuID, menus);
}

bool MenuItemOperations::addingItem(Menu& menu, const MenuItem& item) {
    // A list always has a free order below its item count + 1.
    const int64_t limit =
        menu.type == MenuType::pie ? MenuItemOrder::ringSlotCount : static_cast<int64_t>(menu.items.size()) + 1;
    const std::optional<int64_t> slot = MenuItem::firstFreeSlot(menu.items, limit);
    if (!slot) {
        return false;
    }
    MenuItem placed = item;
    placed.order = *slot;
    menu.items.push_back(std::move(placed));
    return true;
}

// Refuses a taken slot instead of looking for another one, unlike inserting without pushing.
bool MenuItemOperations::addingItemAtSlot(Menu& menu, const MenuItem& item, int64_t slot) {
    if (MenuItemOrder::isFull(menu) ||
        std::any_of(menu.items.begin(), menu.items.end(), [&](const MenuItem& other) { return other.order == slot; })) {
        return false;
    }
    MenuItem placed = item;
    placed.order = slot;
    menu.items.push_back(std::move(placed));
    return true;
}

// A list takes `position` as an index in display order and ignores `pushing`; a ring takes it as a
// slot. On false the menu is left as it was, so nothing half done can be written.
bool MenuItemOperations::inserting(Menu& menu, const MenuItem& item, int64_t position, bool pushing) {
    if (MenuItemOrder::isFull(menu)) {
        return false;
    }
    if (menu.type == MenuType::list) {
        // The list is rewritten in display order with the orders 0, 1, 2, ...
        std::vector<MenuItem> sorted = MenuItem::slotOrdered(menu.items);
        // Positions outside the list land at its ends: with 3 items, 7 becomes 3 (append) and -1
        // becomes 0. Items with orders 0, 4, 9 and an insert at 1 end up as 0, 2, 3 with the new
        // item at 1.
        const int64_t index = std::clamp<int64_t>(position, 0, static_cast<int64_t>(sorted.size()));
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(index), item);
        for (size_t k = 0; k < sorted.size(); ++k) {
            sorted[k].order = static_cast<int64_t>(k);
        }
        menu.items = std::move(sorted);
        return true;
    }
    if (pushing) {
        std::optional<std::vector<MenuItem>> pushed =
            MenuItem::itemsInserting(item, menu.items, position, MenuItemOrder::ringSlotCount);
        if (!pushed) {
            return false;
        }
        menu.items = std::move(*pushed);
        return true;
    }
    // Without pushing no other item moves: a taken or out-of-range slot sends the new item to the
    // first free one.
    const bool taken =
        std::any_of(menu.items.begin(), menu.items.end(), [&](const MenuItem& other) { return other.order == position; });
    std::optional<int64_t> slot = position;
    if (taken || position < 0 || position >= MenuItemOrder::ringSlotCount) {
        slot = MenuItem::firstFreeSlot(menu.items, MenuItemOrder::ringSlotCount);
    }
    if (!slot) {
        return false;
    }
    MenuItem placed = item;
    placed.order = *slot;
    menu.items.push_back(std::move(placed));
    return true;
}

// The result is in the unit inserting expects for the menu's type: a slot for a ring, an index in
// display order for a list.
int64_t MenuItemOperations::pastePosition(const Menu& menu, const std::optional<QUuid>& selected) {
    const std::vector<MenuItem> sorted = MenuItem::slotOrdered(menu.items);
    if (menu.type == MenuType::pie) {
        return MenuItem::pasteSlot(sorted, selected, MenuItemOrder::ringSlotCount);
    }
    std::vector<QUuid> ids;
    ids.reserve(sorted.size());
    for (const MenuItem& item : sorted) {
        ids.push_back(item.id());
    }
    return static_cast<int64_t>(MenuItem::pasteIndex(ids, selected));
}

// The comparison covers the sequence in the vector too, so the same items stored in another
// sequence count as a change.
bool MenuItemOperations::replacingItems(Menu& menu, std::vector<MenuItem> items) {
    // Nothing to write when a rule left the items as they were.
    if (items == menu.items) {
        return false;
    }
    menu.items = std::move(items);
    return true;
}

// Items A, B, C with the ids C, X, A give C order 0 and A order 2, since the unknown X uses up 1;
// B was not listed and follows with 3. No item is dropped, whatever the ids are.
bool MenuItemOperations::reordering(Menu& menu, const std::vector<QUuid>& ids) {
    // Each listed id takes the first item of that id not placed yet, so that items sharing an id (from
    // a damaged store) all stay.
    std::vector<bool> placed(menu.items.size(), false);
    std::vector<MenuItem> result;
    result.reserve(menu.items.size());
    int64_t position = 0;
    for (const QUuid& id : ids) {
        for (size_t k = 0; k < menu.items.size(); ++k) {
            if (!placed[k] && menu.items[k].id() == id) {
                placed[k] = true;
                MenuItem item = menu.items[k];
                item.order = position;
                result.push_back(std::move(item));
                break;
            }
        }
        ++position; // an unknown id still counts
    }
    for (size_t k = 0; k < menu.items.size(); ++k) {
        if (!placed[k]) {
            MenuItem item = menu.items[k];
            item.order = position++;
            result.push_back(std::move(item));
        }
    }
    return replacingItems(menu, std::move(result));
}

// The function may run after this object is gone, so it must capture values or the controller's
// pointer, never `this`. `what` only labels the task.
void MenuItemOperations::change(const char* what, std::function<bool(Menu&)> change) {
    // The write goes on when the column is gone; the controller outlives every pane.
    startDetached(&m_menus, m_menus.changeMenu(m_menuID, std::move(change)),
                  QStringLiteral("menu item operation ") + QLatin1String(what));
}

// `apply` runs twice, on the trial copy and again on the menu at the write's turn, so it must be
// repeatable and give the item `newID` both times. True means the write was started, not that it
// was stored.
bool MenuItemOperations::changeSelecting(const char* what, std::function<bool(Menu&)> apply, const QUuid& newID) {
    // Tried on the menu as shown: what cannot land there (a full ring, a taken slot, a menu that is
    // gone) is not started, and the selection stays.
    std::optional<Menu> trial = menu();
    if (!trial || !apply(*trial)) {
        return false;
    }
    m_selection.setSelectedItemID(newID);
    change(what, std::move(apply));
    return true;
}

// `build` and `position` are called anew in each run, so the write works from the menus as they
// are then, and mayHold is asked again too.
bool MenuItemOperations::insertBuilt(std::function<std::optional<MenuItem>()> build,
                                     std::function<int64_t(const Menu&)> position, bool pushing, const QUuid& newID) {
    return changeSelecting("insert", [menus = &m_menus, build = std::move(build), position = std::move(position),
                                      pushing](Menu& menu) {
        const std::optional<MenuItem> item = build();
        return item && mayHold(menu, *item, menus->menus()) && inserting(menu, *item, position(menu), pushing);
    }, newID);
}

bool MenuItemOperations::insertOpenMenu(const QUuid& targetID, std::function<int64_t(const Menu&)> position,
                                        bool pushing) {
    // Created once, outside the closure: the trial, the write and the selection must all name the
    // same item.
    const QUuid id = QUuid::createUuid();
    // The target is read when the change's turn comes: a menu deleted by then gets no item.
    return insertBuilt([menus = &m_menus, targetID, id]() -> std::optional<MenuItem> {
        const std::optional<Menu> target = menus->menu(targetID);
        return target ? std::optional(openMenuItem(id, *target)) : std::nullopt;
    }, std::move(position), pushing, id);
}

void MenuItemOperations::addItem() {
    // The order 0 is replaced by addingItem with the first free slot.
    const MenuItem item = newItem(QUuid::createUuid(), 0);
    changeSelecting("addItem", [item](Menu& menu) { return addingItem(menu, item); }, item.id());
}

void MenuItemOperations::addItemAtSlot(int64_t slot) {
    const MenuItem item = newItem(QUuid::createUuid(), slot);
    changeSelecting("addItemAtSlot", [item, slot](Menu& menu) { return addingItemAtSlot(menu, item, slot); }, item.id());
}

// The selection is cleared before the write starts. `removed` is told what the menu holds
// afterwards rather than what was asked for: false if an item with this id is still there or the
// menu itself is gone.
void MenuItemOperations::removeItem(QUuid id, std::function<void(bool removed)> removed) {
    if (m_selection.selectedItemID() == id) {
        m_selection.setSelectedItemID(std::nullopt);
    }
    auto removing =
        m_menus.changeMenu(m_menuID, [id](Menu& menu) { return replacingItems(menu, MenuItem::itemsRemoving(id, menu.items)); });
    // A refused write leaves the item where it was.
    startDetached(&m_menus, std::move(removing), QStringLiteral("menu item operation removeItem"),
                  [menus = &m_menus, menuID = m_menuID, id, removed = std::move(removed)] {
                      if (removed) {
                          const SharedMenu menu = menus->sharedMenu(menuID);
                          removed(menu && std::none_of(menu->items.begin(), menu->items.end(),
                                                       [&](const MenuItem& item) { return item.id() == id; }));
                      }
                  });
}

void MenuItemOperations::commitItem(const MenuItemEdit& edit) {
    startDetached(&m_menus, m_menus.commitItem(m_menuID, edit), QStringLiteral("menu item operation commitItem"));
}

// The item keeps the id it comes with, and that id becomes the selection. A refusal is not
// reported to the caller.
void MenuItemOperations::insert(const MenuItem& item, int64_t position, bool pushing) {
    insertBuilt([item] { return std::optional<MenuItem>(item); }, [position](const Menu&) { return position; }, pushing,
                item.id());
}

bool MenuItemOperations::insertOpenMenuAction(const QUuid& targetID, int64_t position, bool pushing) {
    return insertOpenMenu(targetID, [position](const Menu&) { return position; }, pushing);
}

// There is no trial run here, so the item is selected even when the move changes nothing.
void MenuItemOperations::moveItemToSlot(const QUuid& id, int64_t slot) {
    m_selection.setSelectedItemID(id);
    change("moveItemToSlot",
           [id, slot](Menu& menu) { return replacingItems(menu, MenuItem::itemsMovingToSlot(menu.items, id, slot)); });
}

void MenuItemOperations::compactOrders() {
    change("compactOrders", [](Menu& menu) { return replacingItems(menu, MenuItem::itemsCompacted(menu.items)); });
}

void MenuItemOperations::reorderItems(std::vector<QUuid> ids) {
    change("reorderItems", [ids = std::move(ids)](Menu& menu) { return reordering(menu, ids); });
}

void MenuItemOperations::setDomain(std::optional<QString> domain) {
    // Returning false for an equal domain keeps an unchanged value from being written; none is
    // stored like any other value and clears the domain.
    change("setDomain", [domain = std::move(domain)](Menu& menu) {
        if (menu.urlDomain == domain) {
            return false;
        }
        menu.urlDomain = domain;
        return true;
    });
}

bool MenuItemOperations::copySelectedAction() {
    const std::optional<QUuid> selected = m_selection.selectedItemID();
    const std::optional<Menu> shown = menu();
    if (!selected || !shown) {
        return false;
    }
    // Display order matters when items share an id: the first one shown is copied. Every early
    // return leaves the clipboard as it was.
    const std::vector<MenuItem> sorted = MenuItem::slotOrdered(shown->items);
    const auto item = std::find_if(sorted.begin(), sorted.end(), [&](const MenuItem& i) { return i.id() == *selected; });
    if (item == sorted.end()) {
        return false;
    }
    m_clipboard.setCopied(MenuClipboard::action(*item), item->displayTitle());
    return true;
}

bool MenuItemOperations::pasteClipboard() {
    const std::optional<MenuClipboard> content = m_clipboard.clipboard();
    const std::optional<Menu> shown = menu();
    if (!content || !shown) {
        return false;
    }
    // Pasting into a ring pushes items to make room at the chosen slot; in a list the flag has no
    // effect, as the insert shifts the rest anyway.
    const bool pushing = shown->type == MenuType::pie;
    // After the selected item as the menu stands at the paste's turn, so that a second paste started
    // before the first was stored still lands after it.
    auto position = [selected = m_selection.selectedItemID()](const Menu& menu) { return pastePosition(menu, selected); };
    // A copied menu is pasted as an item that opens it, a copied action as an item of its own. The
    // code below relies on item() being set whenever menuID() is null.
    if (const QUuid* menuID = content->menuID()) {
        return insertOpenMenu(*menuID, std::move(position), pushing);
    }
    // Each paste gets a fresh id, so the same content can be pasted repeatedly without two items
    // sharing one.
    const MenuItem copy = pastedCopy(QUuid::createUuid(), *content->item());
    return insertBuilt([copy] { return std::optional<MenuItem>(copy); }, std::move(position), pushing, copy.id());
}

} // namespace tessarune
