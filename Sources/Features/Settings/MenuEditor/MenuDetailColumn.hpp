#pragma once

#include "Data/Models/Menu.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "Features/Settings/Inspector/InspectorServices.hpp"
#include "Features/Settings/MenuEditor/MenuItemOperations.hpp"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

namespace tessarune {

class DesktopMotionSettings;
class ItemInspector;
class MotionAnimation;
class MenuDomainField;
class MenuItemListSection;
class MenuSelection;
class MenuSiteRoutingPreview;
class TriggerSection;
class MenuDetailHeader;
class MenusController;

// Everything about the one menu shown in the profile editor: beside the item inspector, a scrolling
// list column with the header (icon, name, kind), the triggers, the site block of a browser profile
// and the items. One column per menu id: a new snapshot of the same menu reconfigures it in place, so
// the typed name, the focus, popovers and the parts' own states survive. Every write is one change
// of the menus controller; the column never writes back a menu it read. Ctrl+C / Ctrl+V while the
// list column holds the focus copy and paste items through the profile editor's own clipboard; Up/Down
// and Home/End move the item selection, Delete deletes the selected item as its cross does, and the
// Menu key or Shift+F10 opens its actions (copy, paste, move up, move down, move to a ring slot).
class MenuDetailColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int listColumnMaxWidth = 560;
    // The list column is never narrower than the window's opening size lays it out beside the menu
    // column and the inspector, so that what shows there whole shows whole in a narrower window too
    // (the window gives the column the sidebar's room instead).
    static constexpr int listColumnMinWidth = 345;
    // The least width of the whole column: the list column, the divider and the inspector.
    static int leastWidth();
    // Another item in the inspector eases in over this long, unless motion is reduced.
    static constexpr double inspectorFadeSeconds = 0.12;

    // The inspector's services serve the whole column (the icon picker's catalogs, the import dialog,
    // the recorders' hub, the library); each may be missing.
    using Services = InspectorServices;
    enum class ClipboardKey { none, copy, paste };

    // The column follows `selection`'s item and sets it; it copies into and pastes from `clipboard`.
    // Both outlive the column. `menu` (never null) is read where the controller keeps it, not copied.
    MenuDetailColumn(MenusController& menus, Services services, MenuSelection& selection,
                     MenuClipboardKeeper& clipboard, SharedMenu menu, bool isBrowserProfile,
                     std::optional<QString> appBundleID, DesktopMotionSettings* motion = nullptr,
                     QWidget* parent = nullptr);
    ~MenuDetailColumn() override;

    // A profile of this application shows the site block.
    static bool isBrowserProfile(const std::optional<QString>& bundleID);
    // Ctrl+C and Ctrl+V (any other modifiers held too); every other press is not ours.
    static ClipboardKey clipboardKey(int key, Qt::KeyboardModifiers modifiers);

    const QUuid& menuID() const { return m_menuID; }
    const Menu& menu() const { return *m_menu; }
    // A new snapshot of the shown menu (same id); null is ignored.
    void setMenu(SharedMenu menu);
    // The selected item changed (also from inside the column): the inspector follows, and the item
    // list's keys take the focus when an item is now selected.
    void selectionChanged();
    // Where the item list's keys are: its rows while it shows any, else the list column.
    QWidget* itemKeysHome() const;

    // The first item in display order with the selected id, if it is this menu's.
    std::optional<MenuItem> selectedItem() const;

    // The header's two writes: one change each of the latest stored menu.
    void setMenuIcon(const LurelIcon& icon);
    void importMenuIcon(bool svg);
    void openIconPicker();

    MenuDetailHeader& header() const { return *m_header; }
    QScrollArea* listColumn() const { return m_list; }
    ItemInspector& inspector() const { return *m_inspector; }
    // Each is missing when the services lack what it needs (the library and the recorders' hub; the
    // application index).
    TriggerSection* triggerSection() const { return m_triggers; }
    MenuItemListSection* itemList() const { return m_itemList; }
    // The site block: only for a browser profile; the preview only while the domain routes a site.
    MenuDomainField* domainField() const { return m_domainField; }
    MenuSiteRoutingPreview* routingPreview() const { return m_routingPreview; }
    MenuItemOperations& operations() { return m_operations; }
    PopoverFrame* iconPopover() const { return m_iconPopover.data(); }
    // While another item eases into the inspector.
    bool inspectorFading() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The keys of the item list are on its rows or on the list column.
    bool keysOnItemList() const;
    void rename(const QString& name);
    void refreshInspector();
    void fadeInspectorIn();
    void refreshItemList();
    void refreshRoutingPreview();
    void wireItemList();
    void handleClipboardKey(ClipboardKey key);
    // The list column's keys for the items; false for a key that is not theirs.
    bool handleItemKey(QKeyEvent* event);
    void openItemActions(const MenuItem& item);
    // Moves the item one place up (-1) or down (+1): a list's neighbour, a ring's next slot.
    void moveItem(const MenuItem& item, int step);
    // Deletes the item (its cross, Delete, its actions). The keys, when they were on it, go to the
    // next item (the one before it at the end; the list itself once none is left); readers are told
    // of the deletion once it is stored.
    void removeItem(const MenuItem& item);

    MenusController& m_menus;
    Services m_services;
    MenuSelection& m_selection;
    MenuItemOperations m_operations;
    QUuid m_menuID;
    SharedMenu m_menu;
    bool m_isBrowserProfile;
    std::optional<QString> m_appBundleID;
    QScrollArea* m_list;
    QVBoxLayout* m_stack;
    MenuDetailHeader* m_header;
    TriggerSection* m_triggers = nullptr;
    MenuItemListSection* m_itemList = nullptr;
    MenuDomainField* m_domainField = nullptr;
    MenuSiteRoutingPreview* m_routingPreview = nullptr;
    ItemInspector* m_inspector;
    DesktopMotionSettings* m_motion;
    MotionAnimation* m_inspectorFade = nullptr;
    std::optional<QUuid> m_inspectedID; // the item the inspector shows
    QPointer<PopoverFrame> m_iconPopover;
    bool m_tellEmptiedList = false; // the keys deleted the last item: readers hear the list once it is empty
};

} // namespace tessarune
