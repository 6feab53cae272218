/*
 * Assembles the editor's item list: a heading with a count, an error banner, the rows, the add and
 * compact buttons, and a prompt that stands in for the rows when there are none. setContent feeds
 * the row model and rebuild then makes the other parts match. Clicks and drops go out as signals
 * or, for a dropped menu, through m_insertMenu; apart from the selection the items are not changed
 * here, so an edit shows once the host calls setContent again. Rows and section share the drag
 * state m_drag, and syncDragLooks must follow when it changes.
 */
#include "Features/Settings/MenuEditor/MenuItemListSection.hpp"

#include "Data/Stores/SVGIconStore.hpp"
#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AddPill.hpp"
#include "DesignSystem/Components/PlainLabel.hpp"
#include "DesignSystem/Components/TextDrag.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/MenuEditor/ItemListSectionParts.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"
#include "Platform/DesktopMotionSettings.hpp"
#include "Utilities/Localization.hpp"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace tessarune {

MenuItemListSection::MenuItemListSection(DesktopAppIndex& apps, DesktopMotionSettings* motion, QWidget* parent)
    : QWidget(parent)
    , m_apps(apps)
    , m_motion(motion) {
    const SVGIconStore files;
    m_icons = std::make_unique<LurelIconRenderer>([files](const LurelIcon& icon) { return files.url(icon); }, &apps);
    setObjectName(A11y::settings::menuList);
    setAccessibleName(L("アクション"));
    setAcceptDrops(true);
    // Comes before the view, which takes the model, the icons and the drag state by reference.
    m_model = new MenuItemListModel(apps, this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Insets::none);
    stack->setSpacing(sectionSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(Gap::control);
    QLabel* title = plainLabel(L("アクション"), TextSize::sectionTitle, 1.0, this, QFont::DemiBold);
    title->setWordWrap(false);
    m_count = plainLabel(QString(), TextSize::rowSubtitle, 0.4, this);
    m_count->setFont(Typography::font(TextSize::rowSubtitle, QFont::Normal, Typography::Design::monospaced));
    m_count->setWordWrap(false);
    m_count->setObjectName(A11y::settings::menuList + QStringLiteral(".count"));
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addWidget(m_count, 0, Qt::AlignBaseline);
    header->addStretch(1);
    stack->addLayout(header);

    auto* banner = new WriteErrorBanner(this);
    m_banner = banner;
    m_bannerText = banner->text();
    m_banner->hide();
    stack->addWidget(m_banner);

    m_rows = new MenuItemListView(*m_model, *m_icons, m_drag, this);
    m_rows->setAccessibleName(L("アクション"));
    // Repaints the rows when an icon file has been loaded, as they may have been painted without
    // it.
    m_icons->setFileLoadedHandler([this] { m_rows->viewport()->update(); });
    connect(m_rows, &MenuItemListView::rowClicked, this, &MenuItemListSection::rowClicked);
    connect(m_rows, &MenuItemListView::deleteRequested, this, &MenuItemListSection::deleteRow);
    connect(m_rows, &MenuItemListView::dragRequested, this, &MenuItemListSection::startDrag);
    connect(m_rows, &MenuItemListView::dropTargeted, this,
            [this](int row, bool inside) { targeted(targetOf(row), inside); });
    // The returned value tells the view whether the drop was taken.
    m_rows->dropHandler = [this](int row, const QStringList& texts) { return handleDrop(targetOf(row), texts); };
    stack->addWidget(m_rows);

    m_addRow = new QWidget(this);
    auto* addLayout = new QHBoxLayout(m_addRow);
    addLayout->setContentsMargins(Insets::baselineNudge);
    m_add = new AddPill(L("アクションを追加", "item list: add button"), m_addRow);
    m_add->setObjectName(A11y::settings::menuListAdd);
    connect(m_add, &QAbstractButton::clicked, this, &MenuItemListSection::addItemRequested);
    addLayout->addWidget(m_add);
    addLayout->addStretch(1);
    stack->addWidget(m_addRow);

    m_compact = new CompactRowButton(this);
    connect(m_compact, &QAbstractButton::clicked, this, &MenuItemListSection::compactRequested);
    stack->addWidget(m_compact, 0, Qt::AlignLeft);

    m_emptyPrompt = new EmptyItemsPrompt(this);
    // The add button has the same object name. rebuild shows one of the two at a time, so a search
    // by name has to look at visibility as well.
    m_emptyPrompt->setObjectName(A11y::settings::menuListAdd);
    m_emptyPrompt->setToolTip(L("アクションを追加"));
    connect(m_emptyPrompt, &QAbstractButton::clicked, this, &MenuItemListSection::addItemRequested);
    stack->addWidget(m_emptyPrompt);
    stack->addStretch(1); // a taller section keeps its parts at the top

    // Neither the marker nor the border is in the layout: syncDragLooks places both by hand, and
    // resizeEvent keeps the border at the section's size.
    m_marker = new InsertionMarker(this);
    m_dropBorder = new SectionDropBorder(this);
    const ItemDropTarget whole = ItemDropTarget::section();
    // Drops on the section itself take the same path as drops on a row, with the whole section as
    // the target.
    m_sectionDrops.onTargetedChange = [this, whole](bool inside) { targeted(whole, inside); };
    m_sectionDrops.onDrop = [this, whole](const QStringList& texts) { return handleDrop(whole, texts); };
    // Has to come last, since it runs rebuild, which touches the widgets made above. The section
    // starts with no items and shows the prompt.
    setContent({}, {});
}

// Destroying m_icons needs the full type of LurelIconRenderer, which is included here.
MenuItemListSection::~MenuItemListSection() = default;

std::optional<QString> MenuItemListSection::submenuName(const MenuItem& item) const { return m_model->submenuName(item); }

// The order matters: the names are collected first, the view is prepared before the model changes
// and started after it, and rebuild comes last because it reads the model's new layout.
void MenuItemListSection::setContent(Content content, const std::vector<Menu>& allMenus) {
    m_content = std::move(content);
    // Only the names of menus that items open are kept: one pass, the first menu of an id wins.
    QSet<QUuid> wanted;
    for (const MenuItem& item : m_content.items) {
        if (const auto* open = std::get_if<Action::OpenMenu>(&item.action.payload())) {
            wanted.insert(open->menuID);
        }
    }
    QHash<QUuid, QString> submenuNames;
    for (const Menu& menu : allMenus) {
        // Stops as soon as every wanted name is found. If a target no longer exists the count is
        // never reached, all menus are looked through, and the model shows its fallback text for
        // that item.
        if (submenuNames.size() == wanted.size()) {
            break;
        }
        if (wanted.contains(menu.id()) && !submenuNames.contains(menu.id())) {
            submenuNames.insert(menu.id(), menu.name);
        }
    }
    m_rows->setReduceMotion(reduceMotion()); // before the state: a new selection moves the fill
    // Read before the model changes: rows that appear in a list that had none are not animated.
    const bool hadRows = m_model->rowCount() > 0;

    // A ring's rows follow the slots, a list's the sequence alone.
    std::vector<std::pair<QUuid, int64_t>> signature;
    signature.reserve(m_content.items.size());
    for (const MenuItem& item : m_content.items) {
        // In a ring, an item going from slot 2 to slot 5 changes its pair and so counts as
        // movement. In a list the second part is always 0, so new order numbers with the same
        // sequence animate nothing.
        signature.emplace_back(item.id(), m_content.menuType == MenuType::list ? 0 : item.order);
    }
    const bool moves = signature != m_rowSignature && hadRows;
    m_rowSignature = std::move(signature);
    if (moves) {
        m_rows->prepareMotion();
    }
    m_model->setContent(m_content.menuType, m_content.items, m_content.selectedItemID, std::move(submenuNames));
    std::optional<MotionCurve> curve;
    if (moves) {
        // With reduced motion a change of rows still gets a curve, a short ease in place of the
        // spring.
        curve = reduceMotion() ? MotionCurve{TimedCurve::easeInOut(0.12)} : MotionCurve{SpringCurve{0.28, 0.82}};
    }
    // Called without a curve too, when no row moves.
    m_rows->startMotion(curve);
    rebuild();
}

void MenuItemListSection::setSelectedItemID(const std::optional<QUuid>& itemID) {
    if (itemID == m_content.selectedItemID) {
        return;
    }
    // The selection is held twice, in m_content and in the model, and both have to be set
    // together: the test above looks only at m_content.
    m_content.selectedItemID = itemID;
    m_model->setSelectedItemID(itemID);
}

const ItemListLayout& MenuItemListSection::rowLayout() const { return m_model->layout(); }

int MenuItemListSection::rowOf(const QUuid& itemID) const { return m_model->rowOf(itemID); }

int MenuItemListSection::rowOfSlot(int64_t slot) const { return m_model->rowOfSlot(slot); }

QRect MenuItemListSection::rowGlobalRect(int row) const {
    // The row's frame is in viewport coordinates. A null frame gives a null rectangle, not one at
    // the viewport's corner.
    const QRect frame = m_rows->rowFrame(row);
    return frame.isNull() ? QRect() : QRect(m_rows->viewport()->mapToGlobal(frame.topLeft()), frame.size());
}

QString MenuItemListSection::countText() const { return m_count->text(); }

// isHidden tells whether the banner itself was hidden, so the answer holds even while the whole
// section is not on screen; isVisible would then be false.
bool MenuItemListSection::showsBanner() const { return !m_banner->isHidden(); }

QString MenuItemListSection::bannerText() const { return m_bannerText->text(); }

bool MenuItemListSection::rowsAnimating() const { return m_rows->animating(); }

bool MenuItemListSection::rowFading(int row) const { return m_rows->rowFading(row); }

// Without motion settings the full animation is used.
bool MenuItemListSection::reduceMotion() const { return m_motion != nullptr && m_motion->reduceMotion(); }

// The ids in display order, with repeated ones kept; handleDrop hands them over as the sequence
// the drop is worked out from.
std::vector<QUuid> MenuItemListSection::shownIDs() const {
    std::vector<QUuid> ids;
    ids.reserve(m_content.items.size());
    for (const MenuItem& item : m_content.items) {
        ids.push_back(item.id());
    }
    return ids;
}

void MenuItemListSection::rebuild() {
    const std::vector<MenuItem>& items = m_content.items;
    const MenuType type = m_content.menuType;
    m_count->setText(ItemListLayout::countText(type, items.size()));
    m_banner->setVisible(m_content.writeError.has_value());
    m_bannerText->setText(m_content.writeError.value_or(QString()));

    const bool empty = items.empty();
    // The keys on the rows or on the prompt stay in the list when one gives way to the other: the
    // one shown now takes them before the other is hidden.
    QWidget* shown = empty ? static_cast<QWidget*>(m_emptyPrompt) : m_rows;
    QWidget* leaving = empty ? static_cast<QWidget*>(m_rows) : m_emptyPrompt;
    // Asked before any visibility changes below, because hiding a focused widget makes it lose the
    // focus.
    if (leaving->hasFocus()) {
        shown->show();
        shown->setFocus(Qt::OtherFocusReason);
    }
    m_rows->setVisible(!empty);
    m_addRow->setVisible(!empty);
    m_add->setEnabled(!m_content.isFull);
    m_add->setToolTip(m_content.isFull ? L("12 枠すべて埋まっています") : L("アクションを追加"));
    // Only a pie menu offers to close its gaps, and only when the layout asks for it.
    m_compact->setVisible(!empty && type == MenuType::pie && m_model->layout().showsCompact);
    m_emptyPrompt->setVisible(empty);
    // The rows may have shifted or gone, so the marker has to be placed again.
    syncDragLooks();
}

void MenuItemListSection::rowClicked(int row) {
    if (const MenuItem* item = m_model->item(row)) {
        // The id is copied because a listener to the signal may publish new content, after which
        // `item` would no longer be valid. The selection is set before the signal, so the row
        // lights up without waiting for the host.
        const QUuid id = item->id();
        setSelectedItemID(id);
        emit itemSelected(id);
        return;
    }
    const QVariant slot = m_model->data(m_model->index(row), MenuItemListModel::SlotRole);
    // An empty slot has a valid slot number. A row outside the list gives an invalid value and the
    // click does nothing.
    if (slot.isValid()) {
        emit addItemAtSlotRequested(slot.toLongLong());
    }
}

void MenuItemListSection::deleteRow(int row) {
    if (const MenuItem* shown = m_model->item(row)) {
        const MenuItem item = *shown; // the host may publish again while it is told
        emit deleteItemRequested(item);
    }
}

ItemDropTarget MenuItemListSection::targetOf(int row) const {
    const MenuItem* item = m_model->item(row);
    // Has to come before the test for a missing item: item() is null for a negative row as well,
    // and its invalid slot value would turn into 0, making the drop look aimed at the first slot.
    if (row < 0) {
        return ItemDropTarget::section();
    }
    if (item == nullptr) {
        return ItemDropTarget::emptySlot(m_model->data(m_model->index(row), MenuItemListModel::SlotRole).toLongLong());
    }
    // A list row is named by its id alone; in the other menus the item's slot goes along, so that
    // a drop can aim at that position.
    return m_content.menuType == MenuType::list ? ItemDropTarget::listRow(item->id())
                                                : ItemDropTarget::filledSlot(item->id(), item->order);
}

void MenuItemListSection::targeted(const ItemDropTarget& target, bool inside) {
    m_drag.targeted(target, inside);
    syncDragLooks();
}

bool MenuItemListSection::handleDrop(const ItemDropTarget& target, const QStringList& texts) {
    // The drag state works out what the drop means from the target, the texts and the current
    // order. The result is a local value, so it stays good when a signal below makes the host
    // publish again.
    const ItemDropCall call = m_drag.drop(target, texts, shownIDs());
    // The looks are brought up to date before the host is told, so no marker or border is left
    // while it works.
    syncDragLooks();
    if (const auto* reorder = std::get_if<ItemDropCall::Reorder>(&call.call)) {
        emit reorderRequested(reorder->ids);
    } else if (const auto* insert = std::get_if<ItemDropCall::InsertMenu>(&call.call)) {
        // A menu this one may not open, or one gone by now, inserts nothing: the drop is refused.
        return m_insertMenu && m_insertMenu(insert->menuID, insert->position);
    } else if (const auto* move = std::get_if<ItemDropCall::MoveToSlot>(&call.call)) {
        emit moveToSlotRequested(move->itemID, move->slot);
    }
    return call.accepted();
}

// Carries one drag from start to end: the code after runTextDrag runs when the drag is over. The
// id is copied beforehand, since content may be published during the drag.
void MenuItemListSection::startDrag(int row, QPoint pressAt) {
    const MenuItem* item = m_model->item(row);
    if (item == nullptr) {
        return;
    }
    const QUuid itemID = item->id();
    const QRect frame = m_rows->rowFrame(row);
    // The picture is taken before dragStarted, while the row is not yet dimmed.
    const QPixmap image = m_rows->rowImage(row);
    m_drag.dragStarted(itemID);
    syncDragLooks();
    // The section can be deleted while the drag runs; the guard then keeps the rest from touching
    // its members.
    const QPointer<MenuItemListSection> self(this);
    // The last argument is where the row was grabbed, measured from its own corner: a press at
    // (40, 130) on a row starting at (0, 120) gives (40, 10). pressAt must therefore be in
    // viewport coordinates, like the frame.
    runTextDrag(this, MenuDragPayload::action(itemID), image, pressAt - frame.topLeft());
    if (!self) {
        return;
    }
    // Dropped outside the rows, refused or cancelled: no row stays dimmed.
    m_drag.dragEnded();
    syncDragLooks();
    // Qt sends no ordinary mouse moves during a drag, so the row under the pointer has to be
    // worked out anew.
    m_rows->refreshHover();
}

// Derives the drag visuals from m_drag and the current rows, so it can be called again at any time
// with the same result.
void MenuItemListSection::syncDragLooks() {
    m_rows->viewport()->update();
    // Gives -1 when nothing is targeted, when the target is not to be marked, or when its item is
    // no longer shown.
    const int marked = m_drag.dropTargetID && m_drag.marks(*m_drag.dropTargetID) ? m_model->rowOf(*m_drag.dropTargetID) : -1;
    const bool list = m_content.menuType == MenuType::list;
    // The line between rows is for lists alone, where a drop means a place in the sequence.
    if (list && marked >= 0 && m_model->kind(marked) == MenuItemListModel::Kind::item) {
        const QRect frame = m_rows->rowFrame(marked);
        // The marker is a child of the section, not of the viewport, so the frame is mapped into
        // the section's coordinates and moves along with scrolling.
        static_cast<InsertionMarker*>(m_marker)->showAbove(
            QRect(m_rows->viewport()->mapTo(this, frame.topLeft()), frame.size()));
    } else {
        m_marker->hide();
    }
    m_dropBorder->setGeometry(rect());
    m_dropBorder->setVisible(m_drag.menuDropActive);
    // Brings the border above its sibling widgets, which would otherwise cover it.
    m_dropBorder->raise();
}

void MenuItemListSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dropBorder->setGeometry(rect());
}

// This handler and the two below only feed m_sectionDrops; its callbacks, set in the constructor,
// lead on to targeted and handleDrop.
void MenuItemListSection::dragEnterEvent(QDragEnterEvent* event) { m_sectionDrops.enter(event); }

void MenuItemListSection::dragLeaveEvent(QDragLeaveEvent*) { m_sectionDrops.leave(); }

void MenuItemListSection::dropEvent(QDropEvent* event) { m_sectionDrops.drop(event); }

} // namespace tessarune
