#include "Features/Settings/MenuEditor/MenuDetailColumn.hpp"

#include "Data/Models/MenuItemEdit.hpp"
#include "Data/Stores/MenusController.hpp"
#include "Data/Stores/RecentIconsStore.hpp"
#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/Divider.hpp"
#include "DesignSystem/Components/PopoverFrame.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "DesignSystem/Spacing.hpp"
#include "Features/LurelRing/Browser/BrowserDomainReader.hpp"
#include "Features/Settings/Choosers/IconImport.hpp"
#include "Features/Settings/Choosers/IconPickerView.hpp"
#include "Features/Settings/Inspector/ItemInspector.hpp"
#include "Features/Settings/MenuEditor/MenuDetailHeader.hpp"
#include "Features/Settings/MenuEditor/MenuDomainField.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Features/Settings/MenuEditor/MenuItemOrder.hpp"
#include "Features/Settings/MenuEditor/TriggerSection.hpp"
#include "Features/Settings/Shared/MenuSelection.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tessarune {

namespace {

const QString menuIconImportFailure = QStringLiteral("[SettingsView] menu icon import failed: ");

// The items in display order, by address: a key press never copies a large menu. The caller holds
// the menu for as long as it reads them.
std::vector<const MenuItem*> inDisplayOrder(const std::vector<MenuItem>& items) {
    std::vector<const MenuItem*> sorted;
    sorted.reserve(items.size());
    for (const MenuItem& item : items) {
        sorted.push_back(&item);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const MenuItem* a, const MenuItem* b) { return a->order < b->order; });
    return sorted;
}

// The list column: a focusable scroll area whose key presses reach the clipboard keys first.
class ListColumn final : public QScrollArea {
public:
    ListColumn(std::function<void(MenuDetailColumn::ClipboardKey)> onKey, std::function<bool(QKeyEvent*)> onItemKey,
               QWidget* parent)
        : QScrollArea(parent)
        , m_onKey(std::move(onKey))
        , m_onItemKey(std::move(onItemKey)) {
        setObjectName(QStringLiteral("settings.menuDetail.list"));
        setAccessibleName(L("メニューの内容"));
        // A click on its empty space gives it the keys of the item list: a reader announces a list,
        // and hears the rows as the arrows move through them. Tab reaches the rows themselves, where
        // they are drawn.
        A11y::setRole(this, QAccessible::List);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMaximumWidth(MenuDetailColumn::listColumnMaxWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Never squeezed below its least width, nor below what its content needs: nothing in it scrolls
    // sideways, so a narrower column would cut it.
    QSize minimumSizeHint() const override {
        const int content = widget() != nullptr ? widget()->minimumSizeHint().width() +
                                                      verticalScrollBar()->sizeHint().width() + 2 * frameWidth()
                                                : 0;
        return {std::max(MenuDetailColumn::listColumnMinWidth, content), QScrollArea::minimumSizeHint().height()};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Key-down only: the repeats of a held key are not ours.
        const MenuDetailColumn::ClipboardKey key = MenuDetailColumn::clipboardKey(event->key(), event->modifiers());
        if (key != MenuDetailColumn::ClipboardKey::none && !event->isAutoRepeat()) {
            m_onKey(key); // handled whether or not anything was copied or pasted
            event->accept();
            return;
        }
        // The item keys are the list's own (the column's or its rows'): a key that another control
        // inside the column (a trigger's button, the add button) left unused acts on no item, since
        // the keyboard is not on one.
        if (!keysFromInside() && m_onItemKey(event)) {
            event->accept();
            return;
        }
        QScrollArea::keyPressEvent(event);
    }

    // The selected row draws the focus ring while the list holds the keys; readers hear the list,
    // then that row.
    void focusInEvent(QFocusEvent* event) override {
        QScrollArea::focusInEvent(event);
        viewport()->update();
        if (MenuItemListView* rows = m_rows ? m_rows() : nullptr) {
            tellRowAfterEntry(this, [rows = QPointer<MenuItemListView>(rows)] {
                if (rows) {
                    tellFocus(rows->accessibleRow(rows->keyboardRow()));
                }
            });
        }
    }
    void focusOutEvent(QFocusEvent* event) override {
        QScrollArea::focusOutEvent(event);
        viewport()->update();
    }

public:
    // The item list's rows, when it has any.
    void setRows(std::function<MenuItemListView*()> rows) { m_rows = std::move(rows); }

private:
    bool keysFromInside() const {
        const QWidget* focused = QApplication::focusWidget();
        const QWidget* rows = m_rows ? m_rows() : nullptr;
        return focused != nullptr && focused != this && focused != rows && isAncestorOf(focused);
    }

    std::function<void(MenuDetailColumn::ClipboardKey)> m_onKey;
    std::function<bool(QKeyEvent*)> m_onItemKey;
    std::function<MenuItemListView*()> m_rows;
};

} // namespace

int MenuDetailColumn::leastWidth() {
    constexpr int divider = 1;
    return listColumnMinWidth + divider + ItemInspector::columnWidth;
}

MenuDetailColumn::MenuDetailColumn(MenusController& menus, Services services, MenuSelection& selection,
                                   MenuClipboardKeeper& clipboard, SharedMenu menu, bool isBrowserProfile,
                                   std::optional<QString> appBundleID, DesktopMotionSettings* motion, QWidget* parent)
    : QWidget(parent)
    , m_menus(menus)
    , m_services(std::move(services))
    , m_selection(selection)
    , m_operations(menus, menu->id(), selection, clipboard)
    , m_menuID(menu->id())
    , m_menu(std::move(menu))
    , m_isBrowserProfile(isBrowserProfile)
    , m_appBundleID(std::move(appBundleID))
    , m_motion(motion) {
    setObjectName(QStringLiteral("settings.menuDetail"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Gap::none);

    auto* list = new ListColumn([this](ClipboardKey key) { handleClipboardKey(key); },
                                [this](QKeyEvent* event) { return handleItemKey(event); }, this);
    list->setRows([this] { return m_itemList ? m_itemList->rows() : nullptr; });
    m_list = list;
    auto* content = new QWidget(m_list);
    content->setObjectName(QStringLiteral("settings.menuDetail.content"));
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(Insets::detailColumn);
    m_stack->setSpacing(Gap::section);
    m_header = new MenuDetailHeader(*m_menu, m_services.apps, content);
    m_stack->addWidget(m_header);
    if (m_services.library && m_services.recording) {
        m_triggers = new TriggerSection(m_menus, *m_services.library, m_menuID, *m_services.recording, content);
        m_stack->addWidget(m_triggers);
    }
    if (m_isBrowserProfile) {
        m_domainField = new MenuDomainField(m_menu->urlDomain, m_appBundleID, [this](std::optional<QString> domain) {
            m_operations.setDomain(std::move(domain));
        }, {}, content);
        m_domainField->setObjectName(QStringLiteral("settings.menuDetail.domain"));
        m_stack->addWidget(m_domainField);
        refreshRoutingPreview();
    }
    if (m_services.apps) {
        m_itemList = new MenuItemListSection(*m_services.apps, motion, content);
        m_stack->addWidget(m_itemList);
        wireItemList();
    }
    m_stack->addStretch(1);
    m_list->setWidget(content);
    row->addWidget(m_list, 1);

    auto* divider = makeDivider(Qt::Vertical, this);
    row->addWidget(divider);

    InspectorServices inspectorServices = m_services;
    if (!inspectorServices.menus) {
        inspectorServices.menus = &m_menus;
    }
    m_inspector = new ItemInspector(std::move(inspectorServices), this);
    row->addWidget(m_inspector);
    row->addStretch(0);

    connect(&m_menus, &MenusController::lastWriteErrorChanged, this, &MenuDetailColumn::refreshItemList);
    connect(m_header, &MenuDetailHeader::renameRequested, this, &MenuDetailColumn::rename);
    connect(m_header, &MenuDetailHeader::iconButtonClicked, this, &MenuDetailColumn::openIconPicker);
    connect(&m_selection, &MenuSelection::selectedItemIDChanged, this, &MenuDetailColumn::selectionChanged);
    refreshItemList();
    // The first item shown does not ease in.
    const std::optional<MenuItem> shown = selectedItem();
    m_inspectedID = shown ? std::optional(shown->id()) : std::nullopt;
    refreshInspector();
}

MenuDetailColumn::~MenuDetailColumn() {
    // The column going away (another menu, profile or pane) ends the name's editing with a commit.
    m_header->commitIfEditing();
    if (m_iconPopover) {
        m_iconPopover->dismiss();
    }
}

bool MenuDetailColumn::isBrowserProfile(const std::optional<QString>& bundleID) {
    return BrowserDomainReader::isKnownBrowser(bundleID);
}

MenuDetailColumn::ClipboardKey MenuDetailColumn::clipboardKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) {
        return ClipboardKey::none;
    }
    switch (key) {
    case Qt::Key_C:
        return ClipboardKey::copy;
    case Qt::Key_V:
        return ClipboardKey::paste;
    default:
        return ClipboardKey::none;
    }
}

void MenuDetailColumn::setMenu(SharedMenu menu) {
    if (!menu || menu->id() != m_menuID) {
        return; // another menu gets a column of its own
    }
    m_menu = std::move(menu);
    m_header->setMenu(*m_menu);
    refreshRoutingPreview();
    refreshItemList();
    refreshInspector();
}

void MenuDetailColumn::selectionChanged() {
    if (m_itemList) {
        m_itemList->setSelectedItemID(m_selection.selectedItemID());
    }
    refreshInspector();
    if (m_selection.selectedItemID()) {
        itemKeysHome()->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* MenuDetailColumn::itemKeysHome() const {
    MenuItemListView* rows = m_itemList ? m_itemList->rows() : nullptr;
    return rows != nullptr && !rows->isHidden() ? static_cast<QWidget*>(rows) : m_list;
}

bool MenuDetailColumn::keysOnItemList() const {
    const QWidget* rows = m_itemList ? m_itemList->rows() : nullptr;
    return m_list->hasFocus() || (rows != nullptr && rows->hasFocus());
}

std::optional<MenuItem> MenuDetailColumn::selectedItem() const {
    const std::optional<QUuid>& selected = m_selection.selectedItemID();
    if (!selected) {
        return std::nullopt;
    }
    // The first in display order: of the items with that id, the lowest order, then the earliest.
    const MenuItem* first = nullptr;
    for (const MenuItem& item : m_menu->items) {
        if (item.id() == *selected && (!first || item.order < first->order)) {
            first = &item;
        }
    }
    return first ? std::optional<MenuItem>(*first) : std::nullopt;
}

void MenuDetailColumn::refreshRoutingPreview() {
    if (!m_domainField) {
        return;
    }
    const std::optional<DomainRouting::Preview> preview = MenuSiteRoutingPreview::previewFor(m_menus, *m_menu);
    if (!preview) {
        if (m_routingPreview) {
            m_routingPreview->hide();
        }
        return;
    }
    if (!m_routingPreview) {
        m_routingPreview = new MenuSiteRoutingPreview(*preview, m_domainField->parentWidget());
        // Directly under the domain field.
        m_stack->insertWidget(m_stack->indexOf(m_domainField) + 1, m_routingPreview);
    } else if (!(m_routingPreview->preview() == *preview)) {
        m_routingPreview->setPreview(*preview);
    }
    m_routingPreview->show();
}

void MenuDetailColumn::refreshItemList() {
    if (!m_itemList) {
        return;
    }
    MenuItemListSection::Content content;
    content.menuName = m_menu->name;
    content.menuType = m_menu->type;
    content.items = SharedMenuItems::slotOrdered(m_menu);
    content.isFull = MenuItemOrder::isFull(*m_menu);
    content.writeError = m_menus.lastWriteError();
    content.selectedItemID = m_selection.selectedItemID();
    const bool empty = content.items.empty();
    m_itemList->setContent(std::move(content), m_menus.menus());
    // The list's keys have no row to be on: readers hear why.
    const QString description = empty ? L("アクションはまだありません") : QString();
    if (m_list->accessibleDescription() != description) {
        m_list->setAccessibleDescription(description);
    }
    if (m_tellEmptiedList && empty) {
        m_tellEmptiedList = false;
        if (m_list->hasFocus()) {
            tellFocus(QAccessible::queryAccessibleInterface(m_list));
        }
    }
}

void MenuDetailColumn::wireItemList() {
    MenuItemOperations* ops = &m_operations;
    connect(m_itemList, &MenuItemListSection::itemSelected, this,
            [this](const QUuid& id) { m_selection.setSelectedItemID(id); });
    connect(m_itemList, &MenuItemListSection::addItemRequested, this, [ops] { ops->addItem(); });
    connect(m_itemList, &MenuItemListSection::deleteItemRequested, this, &MenuDetailColumn::removeItem);
    connect(m_itemList, &MenuItemListSection::reorderRequested, this,
            [ops](const std::vector<QUuid>& ids) { ops->reorderItems(ids); });
    m_itemList->setMenuInserter(
        [ops](const QUuid& menuID, int64_t position) { return ops->insertOpenMenuAction(menuID, position, false); });
    connect(m_itemList, &MenuItemListSection::moveToSlotRequested, this,
            [ops](const QUuid& id, int64_t slot) { ops->moveItemToSlot(id, slot); });
    connect(m_itemList, &MenuItemListSection::addItemAtSlotRequested, this,
            [ops](int64_t slot) { ops->addItemAtSlot(slot); });
    connect(m_itemList, &MenuItemListSection::compactRequested, this, [ops] { ops->compactOrders(); });
}

void MenuDetailColumn::refreshInspector() {
    const std::optional<MenuItem> item = selectedItem();
    const std::optional<QUuid> itemID = item ? std::optional(item->id()) : std::nullopt;
    if (itemID != m_inspectedID) {
        m_inspectedID = itemID;
        fadeInspectorIn();
    }
    QPointer<MenusController> menus(&m_menus);
    // The commit names the menu and the item, so it lands even when this column is gone by then.
    // The controller outlives every pane: the editor reads its menus when it needs them.
    InspectorEditor::MenuLookup allMenus = [menus = &m_menus]() -> const std::vector<Menu>& { return menus->menus(); };
    // The inspector's editor keeps a menu of its own: made only while it shows an item.
    m_inspector->setItem(item ? *m_menu : Menu(m_menuID, m_menu->profileID, QString()), std::move(allMenus), item,
                         [menus](const QUuid& menuID, const MenuItemEdit& edit) {
                             if (menus) {
                                 startDetached(menus, menus->commitItem(menuID, edit),
                                               QStringLiteral("Committing an item"));
                             }
                         });
}

bool MenuDetailColumn::inspectorFading() const {
    return m_inspectorFade != nullptr && m_inspectorFade->state() == QAbstractAnimation::Running;
}

void MenuDetailColumn::fadeInspectorIn() {
    if (m_motion != nullptr && m_motion->reduceMotion()) {
        return;
    }
    if (m_inspectorFade == nullptr) {
        m_inspectorFade = new MotionAnimation(MotionCurve{TimedCurve::easeInOut(inspectorFadeSeconds)}, this);
        m_inspectorFade->setStartValue(0.0);
        m_inspectorFade->setEndValue(1.0);
        connect(m_inspectorFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_inspector->graphicsEffect())) {
                effect->setOpacity(value.toDouble());
            }
        });
        // The effect draws the inspector off screen: it goes as soon as the fade ends.
        connect(m_inspectorFade, &QAbstractAnimation::finished, this, [this] { m_inspector->setGraphicsEffect(nullptr); });
    }
    m_inspectorFade->cancel();
    auto* effect = new QGraphicsOpacityEffect(m_inspector);
    effect->setOpacity(0.0);
    m_inspector->setGraphicsEffect(effect);
    m_inspectorFade->startAfter(0);
}

void MenuDetailColumn::rename(const QString& name) {
    startDetached(&m_menus, m_menus.changeMenu(m_menuID, [name](Menu& menu) {
        if (menu.name == name) {
            return false;
        }
        menu.name = name;
        return true;
    }), QStringLiteral("Renaming a menu"));
}

void MenuDetailColumn::setMenuIcon(const LurelIcon& icon) {
    RecentIconsStore::record(icon);
    // Picking the icon the menu has writes it again, as any pick does.
    startDetached(&m_menus, m_menus.changeMenu(m_menuID, [icon](Menu& menu) {
        menu.icon = icon;
        return true;
    }), QStringLiteral("Setting a menu's icon"));
}

void MenuDetailColumn::openIconPicker() {
    if (m_iconPopover || !m_services.appCatalog || !m_services.appIcons) {
        return;
    }
    // A pick leaves the popover open; an import closes it before its dialog opens.
    IconPickerView* picker = IconPickerView::openInPopover(
        m_menu->displayIcon(), {*m_services.appCatalog, *m_services.appIcons, m_services.apps}, m_header->iconButton());
    connect(picker, &IconPickerView::selected, this, [this](const LurelIcon& icon) { setMenuIcon(icon); });
    connect(picker, &IconPickerView::importRequested, this, &MenuDetailColumn::importMenuIcon);
    m_iconPopover = picker->popover();
    m_iconPopover->setObjectName(QStringLiteral("settings.menuDetail.iconPicker.popover"));
}

void MenuDetailColumn::importMenuIcon(bool svg) {
    if (m_iconPopover) {
        m_iconPopover->dismiss();
    }
    if (!m_services.iconFiles) {
        return;
    }
    IconImport::run(*m_services.iconFiles, svg ? IconFileKind::svg : IconFileKind::image, window(), this, SVGIconStore(),
                    menuIconImportFailure, [this](const LurelIcon& icon) { setMenuIcon(icon); }, m_header->iconButton());
}

void MenuDetailColumn::handleClipboardKey(ClipboardKey key) {
    if (key == ClipboardKey::copy) {
        m_operations.copySelectedAction();
    } else if (key == ClipboardKey::paste) {
        m_operations.pasteClipboard();
    }
}

bool MenuDetailColumn::handleItemKey(QKeyEvent* event) {
    MenuItemListView* rows = m_itemList ? m_itemList->rows() : nullptr;
    const int count = rows != nullptr ? rows->listModel().rowCount() : 0;
    if (count == 0) {
        return false;
    }
    const MenuItemListModel& model = rows->listModel();
    const int current = rows->currentRow();
    const std::optional<MenuItem> selected = selectedItem();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The arrows walk every row, a ring's free slots too: an item row selects its item, a free slot
    // holds no item, so the selection is cleared while the keys stand on it.
    const auto moveTo = [&](int row) {
        row = std::clamp(row, 0, count - 1);
        if (const MenuItem* item = model.item(row)) {
            m_selection.setSelectedItemID(item->id());
            return;
        }
        m_selection.setSelectedItemID(std::nullopt);
        rows->setKeyboardSlot(model.data(model.index(row), MenuItemListModel::SlotRole).toLongLong());
    };
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (modifiers == Qt::NoModifier && !ListKeys::acts(*event)) {
            return true; // a held key acts once
        }
        break;
    default:
        break;
    }
    if (ListKeys::acts(*event)) {
        switch (event->key()) {
        case Qt::Key_Down:
            moveTo(current < 0 ? 0 : current + 1);
            return true;
        case Qt::Key_Up:
            moveTo(current < 0 ? 0 : current - 1);
            return true;
        case Qt::Key_Home:
            moveTo(0);
            return true;
        case Qt::Key_End:
            moveTo(count - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // As a click on the row: a free slot gets an item, an item row keeps its selection.
            if (current >= 0) {
                rows->activateRow(current);
                return true;
            }
            return false;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // A free slot has nothing to delete.
            if (selected) {
                removeItem(*selected);
            }
            return selected.has_value() || current >= 0;
        default:
            break;
        }
    }
    const bool actionsKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (actionsKey && selected) {
        openItemActions(*selected);
        return true;
    }
    return false;
}

void MenuDetailColumn::moveItem(const MenuItem& item, int step) {
    if (m_menu->type == MenuType::pie) {
        const int64_t slot = item.order + step;
        if (slot >= 0 && slot < MenuItemOrder::ringSlotCount) {
            m_operations.moveItemToSlot(item.id(), slot);
        }
        return;
    }
    std::vector<QUuid> ids;
    for (const MenuItem* shown : inDisplayOrder(m_menu->items)) {
        ids.push_back(shown->id());
    }
    const auto at = std::find(ids.begin(), ids.end(), item.id());
    const std::ptrdiff_t to = (at - ids.begin()) + step;
    if (at == ids.end() || to < 0 || to >= std::ptrdiff_t(ids.size())) {
        return;
    }
    std::iter_swap(at, ids.begin() + to);
    m_operations.reorderItems(std::move(ids));
}

void MenuDetailColumn::removeItem(const MenuItem& item) {
    // Read first: `item` may be the list's own copy, which the deletion's publish replaces.
    const QUuid id = item.id();
    const QString name = MenuItemListModel::spokenTitle(item); // its row's name, which readers heard
    std::optional<QUuid> next;
    const bool keysOnIt = keysOnItemList() && m_selection.selectedItemID() == id;
    if (keysOnIt) {
        // Every item of its id goes with it: the keys go to an item of another id.
        std::vector<QUuid> ids;
        for (const MenuItem* shown : inDisplayOrder(m_menu->items)) {
            if (std::find(ids.begin(), ids.end(), shown->id()) == ids.end()) {
                ids.push_back(shown->id());
            }
        }
        const int at = int(std::find(ids.begin(), ids.end(), id) - ids.begin());
        if (const int neighbour = neighbourOfDeleted(at, int(ids.size())); neighbour >= 0) {
            next = ids[size_t(neighbour)];
        }
    }
    m_operations.removeItem(id, [column = QPointer<MenuDetailColumn>(this), name](bool removed) {
        if (column && removed) {
            A11y::announce(column, deletedText(name));
        }
    });
    if (next) {
        m_selection.setSelectedItemID(*next); // its row is heard as the arrows' is
    } else if (keysOnIt) {
        m_tellEmptiedList = true;
        refreshItemList();
    }
}

void MenuDetailColumn::openItemActions(const MenuItem& item) {
    auto* actions = new QMenu(this);
    actions->setAttribute(Qt::WA_DeleteOnClose);
    actions->setObjectName(QStringLiteral("settings.menuDetail.itemActions"));
    actions->addAction(L("コピー"), this, [this] { handleClipboardKey(ClipboardKey::copy); });
    actions->addAction(L("ペースト"), this, [this] { handleClipboardKey(ClipboardKey::paste); });
    actions->addSeparator();
    const std::vector<const MenuItem*> items = inDisplayOrder(m_menu->items);
    const bool pie = m_menu->type == MenuType::pie;
    const bool first = pie ? item.order <= 0 : !items.empty() && items.front()->id() == item.id();
    const bool last = pie ? item.order >= MenuItemOrder::ringSlotCount - 1 : !items.empty() && items.back()->id() == item.id();
    actions->addAction(L("上へ移動"), this, [this, item] { moveItem(item, -1); })->setEnabled(!first);
    actions->addAction(L("下へ移動"), this, [this, item] { moveItem(item, 1); })->setEnabled(!last);
    if (pie) {
        QMenu* slotMenu = actions->addMenu(L("スロットへ移動"));
        for (int64_t slot = 0; slot < MenuItemOrder::ringSlotCount; ++slot) {
            QAction* move = slotMenu->addAction(QString::number(slot + 1), this,
                                             [this, id = item.id(), slot] { m_operations.moveItemToSlot(id, slot); });
            move->setEnabled(slot != item.order);
        }
    }
    actions->addSeparator();
    actions->addAction(L("削除"), this, [this, item] { removeItem(item); });
    QPoint at = m_list->mapToGlobal(m_list->rect().center());
    if (m_itemList) {
        if (const QRect row = m_itemList->rowGlobalRect(m_itemList->rowOf(item.id())); !row.isNull()) {
            at = row.bottomLeft();
        }
    }
    actions->popup(at);
}

void MenuDetailColumn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_header->commitIfEditing();
}

} // namespace tessarune
