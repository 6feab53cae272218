/*
 * Draws the rows of a menu's item list itself and turns pointer, drag and screen reader input into
 * signals and a drop handler call. layoutTop() gives a row's resting place and rowFrame() adds the
 * offset of a move under way; painting, hit tests, the delete cross and accessibility share that
 * frame. Model signals lead to rowsChanged() or, for changed data, to a repaint, and both go
 * through syncSelection(). To animate a change, prepareMotion() has to run before the model
 * changes and startMotion() after it. Rows are matched across changes by key, not by index.
 */
#include "Features/Settings/MenuEditor/MenuItemListView.hpp"

#include "DesignSystem/Components/GlyphButton.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/MotionAnimation.hpp"
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"
#include "Features/Settings/MenuEditor/ItemDragState.hpp"
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/UuidText.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

const MotionCurve hoverCurve{TimedCurve::easeOut(0.12)};
const MotionCurve selectionCurve{SpringCurve{0.28, 0.82}};

// No fill is the other colour made clear, so a fade keeps its hue.
QColor orClear(const QColor& colour, const QColor& other) {
    // An invalid colour stands for no fill. When both are invalid the result is plain transparent.
    if (colour.isValid()) {
        return colour;
    }
    QColor clear = other.isValid() ? other : QColor(Qt::transparent);
    clear.setAlphaF(0);
    return clear;
}

// Blends two fills, either of which may be absent. From no fill to opaque red at 0.25 the start is
// red with alpha 0, so the result is red with alpha 0.25 and no grey or black shows on the way.
QColor mixed(const QColor& fromColour, const QColor& toColour, double progress) {
    const QColor from = orClear(fromColour, toColour);
    const QColor to = orClear(toColour, fromColour);
    const double t = std::clamp(progress, 0.0, 1.0); // a spring's overshoot stays within the colours
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// Two absent fills are equal, but an absent fill and a clear colour are not, although they paint
// alike. moveFill() therefore passes both sides through mixed() first, which turns an absent fill
// into a clear one.
bool sameFill(const QColor& a, const QColor& b) {
    return a.isValid() == b.isValid() && (!a.isValid() || a.rgba() == b.rgba());
}

// The cross fades along with the row it stands on while that row is dragged.
QColor crossColour(bool dimmed) {
    return withOpacity(LurelColors::logError, 0.85 * (dimmed ? ItemRow::dimmedOpacity : 1.0));
}

} // namespace

// Paints each row where the view says it stands now.
class MenuItemRowDelegate final : public QStyledItemDelegate {
public:
    explicit MenuItemRowDelegate(MenuItemListView* view)
        : QStyledItemDelegate(view)
        , m_view(view) {}

    // The gap below a row counts as part of its height here, the same step layoutTop() uses from
    // one row to the next.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // As narrow as can be: the list stretches every row to its width.
        return {1, m_view->rowHeight(index.row()) + MenuItemListView::rowSpacing};
    }
    // The rectangle is the one paintEvent() took from rowFrame(), so it includes the offset of a
    // running move.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_view->paintRow(*painter, option.rect, index.row());
    }

private:
    // Also the delegate's parent, so the view outlives this pointer's use.
    MenuItemListView* m_view;
};

namespace {

// A row as readers see it: a button, pressed like a click, selected while its item is and focused
// while the keys move the selection. It is a cell of the list's one column.
class ItemListRowAccessible final : public QAccessibleInterface,
                                    public QAccessibleActionInterface,
                                    public QAccessibleTableCellInterface {
public:
    // The row is a function rather than a number: it is asked at each call, so the interface
    // follows its item when rows are reordered. The first name and description are read right here
    // through text(), which needs m_view and m_row; both have to stay declared before the two told
    // texts.
    ItemListRowAccessible(MenuItemListView* view, std::function<int()> row)
        : m_view(view)
        , m_row(std::move(row))
        , m_told(text(QAccessible::Name))
        , m_toldDescription(text(QAccessible::Description)) {}

    // A reader keeps the name and description it was once told of a row: a row whose item changed
    // (retitled, another action) tells its new ones.
    void tellNewName() { tessarune::tellNewTexts(this, m_told, m_toldDescription); }

    // Turns false when the view is destroyed, which clears the QPointer, or when the row's key is
    // no longer in the list.
    bool isValid() const override { return m_view && row() >= 0; }
    // A row has no object of its own. ItemListViewAccessible::indexOfChild() relies on this to
    // tell a row from the cross, which is a widget.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const int shown = row();
        if (shown < 0) {
            return {};
        }
        const QModelIndex at = m_view->listModel().index(shown);
        switch (kind) {
        case QAccessible::Name:
            // Names are cut to 400 characters; the description goes out whole.
            return at.data(Qt::AccessibleTextRole).toString().left(400);
        case QAccessible::Description:
            return at.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const int shown = row();
        if (shown < 0) {
            return {};
        }
        // The frame is in viewport coordinates and includes the motion offset, so a reader is
        // given the place where the row is drawn at this moment.
        const QRect frame = m_view->rowFrame(shown);
        return QRect(m_view->viewport()->mapToGlobal(frame.topLeft()), frame.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int shown = row();
        if (shown < 0) {
            // A reader may hold on to the interface after its row went: it is then told so, and no
            // other state is looked up for a row of -1.
            state.invalid = true;
            return state;
        }
        state.invisible = !m_view->isVisible();
        state.offscreen = !m_view->viewport()->visibleRegion().intersects(m_view->rowFrame(shown)); // scrolled away
        state.selectable = true;
        state.selected = m_view->listModel().index(shown).data(MenuItemListModel::SelectedRole).toBool();
        state.focusable = true;
        // keyboardRow() is -1 while the focus is elsewhere, so a selected row counts as focused
        // only when keys would reach it.
        state.focused = shown == m_view->keyboardRow();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface*>(this);
        default:
            return nullptr;
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes out through the same rowClicked signal as a mouse click, so the host needs no second
    // path. Other action names do nothing.
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            m_view->activateRow(row());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // The current row, or -1 once the view or the row is gone. The view is tested first because
    // the row function uses a bare pointer to it.
    int row() const { return m_view ? m_row() : -1; }

private:
    QPointer<MenuItemListView> m_view;
    std::function<int()> m_row;
    QString m_told;            // the name readers were last told
    QString m_toldDescription; // and the description
};

// The rows, then the cross while it shows. A list of one column as readers expect of a long one:
// the table it offers tells them not to walk every row (AT-SPI's manages-descendants) and answers
// which row is selected; the row the keys move to is announced as it gets the focus.
class ItemListViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ItemListViewAccessible(MenuItemListView* view)
        : QAccessibleWidget(view, QAccessible::List) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The table has to be offered explicitly; other interface types are left to
        // QAccessibleWidget.
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    // The row the keys act on counts as the focused child although the focus itself stays on a
    // widget. Without such a row the usual widget answer applies.
    QAccessibleInterface* focusChild() const override {
        const int row = view()->keyboardRow();
        return row >= 0 ? view()->accessibleRow(row) : QAccessibleWidget::focusChild();
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // accessibleRow() checks the row's range and gives null outside it; the one column is 0.
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? view()->accessibleRow(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        // A selected item may have no row at present. The row is then -1 and no cell is reported,
        // in step with selectedRowCount().
        const int row = view()->selectedRow();
        return row >= 0 ? QList<QAccessibleInterface*>{view()->accessibleRow(row)} : QList<QAccessibleInterface*>();
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return view()->selectedRow() >= 0 ? 1 : 0; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = view()->selectedRow();
        return row >= 0 ? QList<int>{row} : QList<int>();
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == view()->selectedRow(); }
    // Selecting a row is what a click on it does.
    bool selectRow(int row) override {
        // Readers pass in row numbers of their own, so the range is checked and a refusal
        // reported.
        if (row < 0 || row >= rows()) {
            return false;
        }
        view()->activateRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {} // every answer reads the model afresh

    // The cross comes after the rows. With 5 rows, children 0 to 4 are rows and child 5 is the
    // cross while it shows; child(), indexOfChild() and this count must agree on that order.
    int childCount() const override { return rows() + (crossShown() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (index >= 0 && index < rows()) {
            return view()->accessibleRow(index);
        }
        if (index == rows() && crossShown()) {
            return QAccessible::queryAccessibleInterface(view()->deleteButton());
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        // A child with an object can only be the cross here, since rows have none. Any other
        // widget, or the cross while hidden, is no child.
        if (child->object() != nullptr) {
            return child->object() == view()->deleteButton() && crossShown() ? rows() : -1;
        }
        // Rows of another list have the same type, so the parent is compared too before the row
        // number is given out.
        const auto* row = dynamic_cast<const ItemListRowAccessible*>(child);
        return row != nullptr && row->parent() == this ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        // The cross lies on top of a row, so it is tested first; otherwise the row below it would
        // be found instead.
        if (crossShown() && view()->deleteButton()->geometry().contains(at)) {
            return QAccessible::queryAccessibleInterface(view()->deleteButton());
        }
        const int row = view()->rowAt(at);
        return row >= 0 ? view()->accessibleRow(row) : nullptr;
    }

private:
    // The cast holds because the constructor takes nothing but a MenuItemListView.
    MenuItemListView* view() const { return static_cast<MenuItemListView*>(widget()); }
    int rows() const { return view()->listModel().rowCount(); }
    // Asks whether the cross itself was hidden, not whether it can be seen: isVisible() would also
    // be false while a parent is hidden.
    bool crossShown() const { return !view()->deleteButton()->isHidden(); }
};

// Qt asks installed factories by class name. The name has to match the view's namespace and class
// exactly, and null leaves other objects to other factories.
QAccessibleInterface* itemListAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tessarune::MenuItemListView") && object && object->isWidgetType()) {
        return new ItemListViewAccessible(static_cast<MenuItemListView*>(object));
    }
    return nullptr;
}

} // namespace

MenuItemListView::MenuItemListView(MenuItemListModel& model, const LurelIconRenderer& icons, const ItemDragState& drag,
                                   QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_icons(icons)
    , m_drag(drag) {
    // The static makes the installation happen once per process, with the first view built,
    // however many views follow.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(itemListAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("settings.menuList.rows"));
    setModel(&model);
    setItemDelegate(new MenuItemRowDelegate(this));
    // What is selected comes from the model's selected item. Qt's own selection is switched off so
    // that there are not two.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // The view is made as tall as its rows in rowsChanged(), so it has nothing to scroll itself. A
    // scroll area around it does that, moved by scrollTo().
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // One Tab stop where the rows are drawn; the column around it acts on the keys it leaves.
    setFocusPolicy(Qt::StrongFocus);
    // Hover follows mouse moves without a pressed button, which Qt delivers only with tracking on.
    setMouseTracking(true);
    // Has to come after setDragDropMode(), which turns drops off for NoDragDrop. The drag and drop
    // handlers of this class do the work in place of Qt's item dropping.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // A child of the viewport, so it is placed in the same coordinates as rowFrame().
    m_cross = new GlyphButton(QStringLiteral("xmark"), 10, crossColour(false), viewport());
    m_cross->setToolTip(L("このアクションを削除"));
    m_cross->setFixedSize(int(ItemRow::trailingBox), int(ItemRow::trailingBox));
    // It stands on whichever row the pointer is over: the keys delete the keyboard's row instead.
    m_cross->setPointerOnly(true);
    m_cross->hide();
    // The cross stays when its row goes: a deletion told from its click never takes it away.
    connect(m_cross, &QAbstractButton::clicked, this, [this] {
        // The row is read at the time of the click. It is -1 while no item row is hovered.
        if (m_crossRow >= 0) {
            emit deleteRequested(m_crossRow);
        }
    });

    // These connections come after setModel(), so QListView's own slots for the same signals run
    // before rowsChanged().
    connect(&model, &QAbstractItemModel::rowsInserted, this, &MenuItemListView::rowsChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &MenuItemListView::rowsChanged);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &MenuItemListView::rowsChanged);
    connect(&model, &QAbstractItemModel::modelReset, this, &MenuItemListView::rowsChanged);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &MenuItemListView::rowsChanged);
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        // The order matters to a reader: new names are told before syncSelection() may announce a
        // row by its name.
        tellNewNames(first.row(), last.row());
        syncSelection();
        // The union of the first and last frame takes in the rows between them, and one gap more
        // is repainted above and below.
        viewport()->update(rowFrame(first.row()).united(rowFrame(last.row())).adjusted(0, -rowSpacing, 0, rowSpacing));
        syncCross();
    });
    // The model may hold rows already, for which no signal will come: height, selection and hover
    // are set up from it here.
    rowsChanged();
}

// The row function inside each registered interface holds a bare pointer to this view, so the
// interfaces have to go before the view does.
MenuItemListView::~MenuItemListView() { dropAccessibleRows(); }

// Free slots have a height of their own, so a ring's rows can differ in height while a list's rows
// are treated as equal throughout.
int MenuItemListView::rowHeight(int row) const {
    return m_model.kind(row) == MenuItemListModel::Kind::emptySlot ? EmptySlotRow::height() : ItemRow::height();
}

// The top of a row at rest, without the offset of a move. A list's rows are equally high, so row 3
// starts at three times height plus gap without a loop. A ring may mix item rows and empty slots,
// so the rows above are added up.
int MenuItemListView::layoutTop(int row) const {
    if (m_model.menuType() == MenuType::list) {
        return row * (ItemRow::height() + rowSpacing);
    }
    int top = 0;
    for (int above = 0; above < row; ++above) {
        top += rowHeight(above) + rowSpacing;
    }
    return top;
}

// The last row has no gap below it: three rows of equal height give three heights and two gaps. An
// empty model gives 0, before row -1 could be asked for.
int MenuItemListView::contentHeight() const {
    const int rows = m_model.rowCount();
    return rows == 0 ? 0 : layoutTop(rows - 1) + rowHeight(rows - 1);
}

QSize MenuItemListView::sizeHint() const { return {240, contentHeight()}; }

// The width may shrink to nothing, but the height may not: the view cannot scroll, so rows would
// be cut off.
QSize MenuItemListView::minimumSizeHint() const { return {0, contentHeight()}; }

// Replaces QListView's scrolling of its own contents. The parents are searched upwards for the
// nearest scroll area whose contents include this view, and that one is moved. Without one nothing
// happens.
void MenuItemListView::scrollTo(const QModelIndex& index, ScrollHint) {
    const QRect frame = rowFrame(index.row());
    // An invalid index has row -1, for which rowFrame() gives a null rectangle.
    if (frame.isNull()) {
        return;
    }
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(this)) {
            // The whole row and the gap around it, without moving sideways.
            const QPoint centre = viewport()->mapTo(area->widget(), frame.center());
            area->ensureVisible(centre.x(), centre.y(), 0, frame.height() / 2 + rowSpacing);
            return;
        }
    }
}

// How far a row is from its resting place. A row going from 100 to 40 is off by 45 at progress
// 0.25 and so drawn at 85; a spring that overshoots to 1.1 gives -6, drawn at 34. A negative row
// turns into a huge size_t and fails the size test, which gives 0.
double MenuItemListView::offset(int row) const {
    if (m_motion == nullptr || size_t(row) >= m_from.size()) {
        return 0;
    }
    return (m_from[size_t(row)] - m_to[size_t(row)]) * (1 - m_progress);
}

// The one source for where a row is now, in viewport coordinates; null for a row out of range.
// Code that draws, hits or places something on a row has to ask here rather than layoutTop(), or
// it would be off during a move.
QRect MenuItemListView::rowFrame(int row) const {
    if (row < 0 || row >= m_model.rowCount()) {
        return {};
    }
    const int top = int(std::lround(layoutTop(row) + offset(row)));
    return {0, top, viewport()->width(), rowHeight(row)};
}

int MenuItemListView::rowAt(const QPoint& at) const {
    const int rows = m_model.rowCount();
    // While rows move, or when heights may differ, no division finds the row, so the frames are
    // tried in turn. Where moving rows overlap, the lower row number wins.
    if (m_motion != nullptr || m_model.menuType() != MenuType::list) {
        for (int row = 0; row < rows; ++row) {
            if (rowFrame(row).contains(at)) {
                return row;
            }
        }
        return -1;
    }
    if (at.y() < 0 || at.x() < 0 || at.x() >= viewport()->width()) {
        return -1;
    }
    // A point in the gap below row 2 still divides to 2, so the frame is asked as well and the gap
    // yields -1. A point below the last row fails the count test.
    const int row = at.y() / (ItemRow::height() + rowSpacing);
    return row < rows && rowFrame(row).contains(at) ? row : -1;
}

// Draws the rows without QListView's own paint code, which knows nothing of the motion offsets or
// the fading.
void MenuItemListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const int rows = m_model.rowCount();
    int first = 0;
    int last = rows - 1;
    // For a list at rest the exposed rows follow from the row step, so a long list paints just
    // those. In the other cases all frames are tested in the loop.
    if (m_motion == nullptr && m_model.menuType() == MenuType::list) {
        const int step = ItemRow::height() + rowSpacing;
        first = std::clamp(exposed.top() / step, 0, rows);
        // The lower bound is -1 so that an empty list gives first 0 and last -1: the loop does not
        // run, and the bounds of the clamp stay in order.
        last = std::clamp(exposed.bottom() / step, -1, rows - 1);
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row) {
        option.rect = rowFrame(row);
        if (!option.rect.intersects(exposed)) {
            continue;
        }
        // Set for each row anew, since the painter keeps its opacity from one row to the next. A
        // spring may run past 1, hence the clamp.
        painter.setOpacity(rowFading(row) ? std::clamp(m_progress, 0.0, 1.0) : 1.0);
        itemDelegate()->paint(&painter, option, m_model.index(row));
    }
}

void MenuItemListView::paintRow(QPainter& painter, const QRect& frame, int row) const {
    const bool hovering = row == m_hovered;
    // A row without an item is a free slot. It has no fill animation and no cross, and it shows
    // the keyboard's place by itself.
    if (m_model.item(row) == nullptr) {
        EmptySlotRow::paint(painter, QRectF(frame), m_model.data(m_model.index(row), MenuItemListModel::SlotRole).toLongLong(),
                            hovering, slotIsDropTarget(row), row == keyboardRow());
        return;
    }
    // rowState() is empty only for a row without an item, and that case has returned above.
    const ItemRow::State state = *rowState(row);
    const QWidget* focused = QApplication::focusWidget();
    ItemRow::Look look;
    look.fill = shownFill(row);
    look.hovering = hovering;
    // isAncestorOf() also holds for the widget itself, so the ring shows while the focus is on
    // this view or on a widget around it.
    look.focusRing = state.isSelected && focused != nullptr && focused->isAncestorOf(this);
    ItemRow::paint(painter, QRectF(frame), state, look, m_icons);
}

// Collects what ItemRow needs to paint an item; empty for a free slot. Fill, hover and focus ring
// are not part of it, as they belong to the view: paintRow() adds them.
std::optional<ItemRow::State> MenuItemListView::rowState(int row) const {
    const MenuItem* item = m_model.item(row);
    if (item == nullptr) {
        return std::nullopt;
    }
    const QModelIndex at = m_model.index(row);
    const bool ring = m_model.menuType() == MenuType::pie;
    // The drop mark goes to a ring's rows of this kind alone. A list's rows and a ring's items of
    // another kind are left unmarked even if the drag state names their item.
    const bool takesDrops = m_model.kind(row) == MenuItemListModel::Kind::item;
    return ItemRow::State{*item,
            at.data(MenuItemListModel::NumberRole).toString(),
            at.data(MenuItemListModel::SubtitleRole).toString(),
            at.data(MenuItemListModel::OpensMenuRole).toBool(),
            at.data(MenuItemListModel::SelectedRole).toBool(),
            m_drag.draggingID == item->id(),
            ring && takesDrops && m_drag.marks(item->id())};
}

bool MenuItemListView::showsDelete(int row) const { return row >= 0 && row == m_hovered && m_model.item(row) != nullptr; }

// The cross and the chevron exclude each other: hovering an item that opens a menu replaces its
// chevron with the cross.
bool MenuItemListView::showsChevron(int row) const {
    return !showsDelete(row) && m_model.index(row).data(MenuItemListModel::OpensMenuRole).toBool();
}

// Items are ruled out first, because only a free slot is compared by its slot number here.
bool MenuItemListView::slotIsDropTarget(int row) const {
    if (row < 0 || row >= m_model.rowCount() || m_model.item(row) != nullptr) {
        return false;
    }
    return m_drag.dropTargetSlot == m_model.data(m_model.index(row), MenuItemListModel::SlotRole).toLongLong();
}

// The fill an item should come to rest at, from m_selectedID and m_hovered as they stand. Changing
// either one changes the answer at once, so callers read shownFill() before they do so.
QColor MenuItemListView::targetFill(const QUuid& itemID) const {
    const MenuItem* hovered = m_model.item(m_hovered);
    return ItemRow::fill(m_selectedID == itemID, hovered != nullptr && hovered->id() == itemID);
}

QColor MenuItemListView::shownFill(int row) const {
    const MenuItem* item = m_model.item(row);
    if (item == nullptr) {
        return {};
    }
    const auto motion = m_fills.constFind(item->id());
    const QColor target = targetFill(item->id());
    // A fade counts only while it heads for the fill that is wanted now. If hover or selection
    // changed since it began, the wanted fill is shown directly until moveFill() starts a new
    // fade.
    if (motion == m_fills.cend() || !sameFill(motion->to, target)) {
        return mixed(target, target, 1); // no fill reads as clear
    }
    return mixed(motion->from, motion->to, motion->progress);
}

// Fades an item from the given colour to its current target. The caller must take that colour from
// shownFill() before changing hover or selection, so that a fade cut short goes on from what is on
// screen. Fades are kept by item id, since rows may move while one runs.
void MenuItemListView::moveFill(const QUuid& itemID, const QColor& from, const MotionCurve& curve) {
    if (auto kept = m_fills.find(itemID); kept != m_fills.end()) {
        if (kept->animation != nullptr) {
            kept->animation->stop();
            kept->animation->deleteLater();
        }
        m_fills.erase(kept);
    }
    const QColor target = targetFill(itemID);
    const auto repaint = [this, itemID] { updateRow(m_model.rowOf(itemID)); };
    // Nothing to animate when motion is reduced, nobody can see it, or both ends look alike: the
    // row is repainted once. An absent fill and plain transparent count as alike here.
    if (m_reduceMotion || !isVisible() || sameFill(mixed(from, from, 1), mixed(target, target, 1))) {
        repaint();
        return;
    }
    auto* animation = new MotionAnimation(curve, this);
    m_fills.insert(itemID, {from, target, 0, animation});
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, itemID, animation, repaint](const QVariant& value) {
        // A later moveFill() for the same item may have put another animation in its place; values
        // still arriving from the old one are then ignored.
        if (auto motion = m_fills.find(itemID); motion != m_fills.end() && motion->animation == animation) {
            motion->progress = value.toDouble();
            repaint();
        }
    });
    connect(animation, &QAbstractAnimation::finished, this, [this, itemID, animation, repaint] {
        if (auto motion = m_fills.find(itemID); motion != m_fills.end() && motion->animation == animation) {
            // Once the entry is gone, shownFill() falls back to the target, which is the colour
            // the fade ended on.
            m_fills.erase(motion);
        }
        animation->deleteLater();
        repaint();
    });
    animation->startAfter(0);
}

// Brings m_selectedID in line with the model, fades both items concerned and tells readers. Both
// the data and the row signals lead here, so it has to cope with no change at all and with a
// selected item that has no row yet.
void MenuItemListView::syncSelection() {
    const std::optional<QUuid> now = m_model.selectedItemID();
    if (now == m_selectedID) {
        if (!m_selectedShown && selectedRow() >= 0) {
            // An item selected before its row came (one just added or pasted): the row is the keys' now.
            m_selectedShown = true;
            keysOnSelectedRow(true);
        }
        return;
    }
    // The colours on screen are read before m_selectedID changes below, because shownFill()
    // depends on it. Read later, they would already be the targets and the fades would be lost.
    const std::optional<QUuid> before = m_selectedID;
    QColor fromBefore;
    QColor fromNow;
    if (before) {
        const int row = m_model.rowOf(*before);
        fromBefore = row >= 0 ? shownFill(row) : QColor();
    }
    if (now) {
        const int row = m_model.rowOf(*now);
        fromNow = row >= 0 ? shownFill(row) : QColor();
    }
    m_selectedID = now;
    // Remembers whether the selected item had a row. If not, a later call with the same selection
    // takes the branch above once the row arrives.
    m_selectedShown = selectedRow() >= 0;
    if (m_selectedShown) {
        keysOnSelectedRow(false); // heard below, once its selection is told
    }
    // The item losing the selection goes first, then the one gaining it. The two ids differ, as
    // equal ones returned above; either may be absent or without a row.
    for (const auto& [id, from] : {std::pair(before, fromBefore), std::pair(now, fromNow)}) {
        if (!id) {
            continue;
        }
        moveFill(*id, from, selectionCurve);
        const int row = m_model.rowOf(*id);
        // Without an active reader no row interfaces are made at all.
        if (row >= 0 && QAccessible::isActive()) {
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(accessibleRow(row), changed);
            QAccessible::updateAccessibility(&event);
            if (row == keyboardRow()) {
                // Readers of a list that manages its rows hear the one the keys moved to.
                QAccessibleEvent focus(accessibleRow(row), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
}

// Hands the keys from a free slot to the selected row and scrolls it into view. It does nothing
// more while the focus is elsewhere, so a selection made from outside does not move the page. With
// tell off, the caller announces the row itself.
void MenuItemListView::keysOnSelectedRow(bool tell) {
    if (m_keyboardSlot) {
        // The exchange empties the slot before the repaint is asked for, so the row is painted
        // without its keyboard mark.
        updateRow(m_model.rowOfSlot(*std::exchange(m_keyboardSlot, std::nullopt)));
    }
    const int row = selectedRow();
    if (row < 0 || row != keyboardRow()) {
        return;
    }
    // The row the keys moved to comes into view before a reader hears of it.
    scrollTo(m_model.index(row));
    if (tell && QAccessible::isActive()) {
        QAccessibleEvent focus(accessibleRow(row), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void MenuItemListView::updateRow(int row) {
    if (row >= 0 && row < m_model.rowCount()) {
        viewport()->update(rowFrame(row));
    }
}

// Moves the hover to a row, or to none with -1, fading the row left and the row entered.
void MenuItemListView::setHovered(int row) {
    if (row == m_hovered) {
        return;
    }
    const MenuItem* leaving = m_model.item(m_hovered);
    const MenuItem* entering = m_model.item(row);
    const std::optional<QUuid> left = leaving ? std::optional(leaving->id()) : std::nullopt;
    const std::optional<QUuid> entered = entering ? std::optional(entering->id()) : std::nullopt;
    // Read while m_hovered still has its old value, since shownFill() takes the hover into
    // account.
    const QColor leftFrom = left ? shownFill(m_hovered) : QColor();
    const QColor enteredFrom = entered ? shownFill(row) : QColor();
    updateRow(m_hovered);
    m_hovered = row;
    // Both rows are repainted even without a fade, as a free slot has no fill yet changes its look
    // under the pointer.
    updateRow(m_hovered);
    if (left) {
        moveFill(*left, leftFrom, hoverCurve);
    }
    // Two rows may show items with the same id and so share one fill; going from one to the other
    // starts no second fade.
    if (entered && entered != left) {
        moveFill(*entered, enteredFrom, hoverCurve);
    }
    syncCross();
}

// Puts the cross on the hovered item's row, or hides it over a free slot or no row. It has to run
// whenever rows move, change or resize, because the cross is a widget and does not follow the
// painting; placeRows() calls it for every step of a move.
void MenuItemListView::syncCross() {
    const MenuItem* item = m_model.item(m_hovered);
    if (item == nullptr) {
        m_crossRow = -1;
        m_cross->hide();
        return;
    }
    m_crossRow = m_hovered;
    m_cross->setObjectName(QStringLiteral("settings.menuList.delete.") + uuidText(item->id()));
    // Named after the item it deletes, as its row is.
    m_cross->setAccessibleName(deleteControlName(m_model.index(m_hovered).data(Qt::AccessibleTextRole).toString()));
    m_cross->setColour(crossColour(m_drag.draggingID == item->id()));
    const QRectF box = ItemRow::trailingRect(QRectF(rowFrame(m_hovered)));
    m_cross->move(int(box.left()), int(std::lround(box.top())));
    m_cross->show();
    m_cross->raise();
}

// Rows can change or slide under a pointer that stands still, which sends no mouse event, so the
// cursor's place is asked for instead.
void MenuItemListView::refreshHover() {
    if (!isVisible()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    const QWidget* under = QApplication::widgetAt(cursor);
    // Over the cross the widget found is a child of the viewport, which still counts as being on
    // the row.
    const bool inside = under != nullptr && (under == viewport() || viewport()->isAncestorOf(under));
    setHovered(inside ? rowAt(viewport()->mapFromGlobal(cursor)) : -1);
    // setHovered() returns early when the row number is unchanged, yet another item may stand
    // there now, so the cross is renamed and placed here.
    syncCross();
}

// Brings the state tied to rows in line after a structural change. The keys are marked stale
// first, since the lookups below rebuild them from the model on demand.
void MenuItemListView::rowsChanged() {
    m_keysDirty = true;
    setUniformItemSizes(m_model.menuType() == MenuType::list);
    // A hovered row past the new end is dropped here, as refreshHover() below leaves it alone
    // while the view is hidden.
    if (m_hovered >= m_model.rowCount()) {
        m_hovered = -1;
    }
    if (!m_accessibleRows.isEmpty()) {
        // Rows that went take their readers' view with them.
        for (auto it = m_accessibleRows.begin(); it != m_accessibleRows.end();) {
            if (rowOfKey(it.key()) < 0) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_accessibleRows.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The height comes before the selection: syncSelection() may scroll to a new row that the old
    // height did not reach.
    setFixedHeight(contentHeight());
    syncSelection();
    if (m_keyboardSlot && m_model.rowOfSlot(*m_keyboardSlot) < 0) {
        m_keyboardSlot.reset(); // filled or gone
    }
    refreshHover();
    // Needed apart from refreshHover(), which does nothing while the view is hidden.
    syncCross();
    viewport()->update();
}

// A key names a row independently of its place: the item id plus a count of earlier rows with that
// id, or the slot number for a free slot. Items A, B, A get A/0, B/0 and A/1, so duplicates stay
// apart. The list and its reverse lookup are rebuilt on first use after rowsChanged(); a returned
// reference is good until the next rebuild.
const std::vector<MenuItemListView::RowKey>& MenuItemListView::keys() const {
    if (m_keysDirty) {
        m_keysDirty = false;
        const int rows = m_model.rowCount();
        m_keys.clear();
        m_keys.reserve(size_t(rows));
        m_rowOfKey.clear();
        QHash<QUuid, int> occurrences;
        for (int row = 0; row < rows; ++row) {
            RowKey key;
            if (const MenuItem* item = m_model.item(row)) {
                key.id = item->id();
                key.occurrence = occurrences[key.id]++;
            } else {
                key.slot = m_model.data(m_model.index(row), MenuItemListModel::SlotRole).toLongLong();
            }
            m_keys.push_back(key);
            m_rowOfKey.insert(key, row);
        }
    }
    return m_keys;
}

int MenuItemListView::rowOfKey(const RowKey& key) const {
    // Called for its rebuild, without which the lookup could answer for the rows as they were
    // before.
    keys();
    return m_rowOfKey.value(key, -1);
}

// Makes a reader's interface for a row on first request and gives out the same one afterwards;
// null outside the rows.
QAccessibleInterface* MenuItemListView::accessibleRow(int row) const {
    if (row < 0 || row >= m_model.rowCount()) {
        return nullptr;
    }
    const RowKey key = keys()[size_t(row)];
    if (const auto known = m_accessibleRows.constFind(key); known != m_accessibleRows.cend()) {
        // The interface may have been deleted under its id. A new one is then made, and its id
        // replaces the old one under the same key.
        if (QAccessibleInterface* shown = QAccessible::accessibleInterface(*known)) {
            return shown;
        }
    }
    auto* self = const_cast<MenuItemListView*>(this);
    // Captures a copy of the key, not the row number, so the interface finds its row again after a
    // reorder.
    auto* made = new ItemListRowAccessible(self, [self, key] { return self->rowOfKey(key); });
    m_accessibleRows.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// The range comes from dataChanged and is cut to the rows that exist. Only rows a reader has asked
// about are told, and no interface is made for the others.
void MenuItemListView::tellNewNames(int first, int last) {
    if (m_accessibleRows.isEmpty()) {
        return; // no reader has asked about a row
    }
    for (int row = std::max(first, 0); row <= last && row < m_model.rowCount(); ++row) {
        const auto known = m_accessibleRows.constFind(keys()[size_t(row)]);
        if (known == m_accessibleRows.cend()) {
            continue;
        }
        // The cast holds because accessibleRow(), which alone fills m_accessibleRows, registers no
        // other type.
        if (auto* shown = static_cast<ItemListRowAccessible*>(QAccessible::accessibleInterface(*known))) {
            shown->tellNewName();
        }
    }
}

void MenuItemListView::dropAccessibleRows() {
    for (const unsigned id : std::as_const(m_accessibleRows)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    m_accessibleRows.clear();
}

int MenuItemListView::selectedRow() const { return m_selectedID ? m_model.rowOf(*m_selectedID) : -1; }

// The row the keys act on, focus or not. A selected item that has a row comes before the
// keyboard's free slot; -1 when there is neither.
int MenuItemListView::currentRow() const {
    if (const int selected = selectedRow(); selected >= 0 || !m_keyboardSlot) {
        return selected;
    }
    return m_model.rowOfSlot(*m_keyboardSlot);
}

// Puts the keys on a free slot, or takes them off with no value. While a selected item has a row
// the current row does not change, so nothing scrolls and nothing is announced.
void MenuItemListView::setKeyboardSlot(std::optional<int64_t> slot) {
    if (slot == m_keyboardSlot) {
        return;
    }
    // Taken before and after the change, so that both the row left and the row reached are
    // repainted.
    const int before = currentRow();
    m_keyboardSlot = slot;
    const int now = currentRow();
    updateRow(before);
    updateRow(now);
    if (now < 0 || now == before || now != keyboardRow()) {
        return;
    }
    // As for a selection the keys move: the row comes into view, then a reader hears it.
    scrollTo(m_model.index(now));
    if (QAccessible::isActive()) {
        QAccessibleEvent focus(accessibleRow(now), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// currentRow() as long as the focus is on this view or a widget around it, otherwise -1. Painting
// and announcements use this one, so no row looks or sounds focused without the focus.
int MenuItemListView::keyboardRow() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && focused->isAncestorOf(this) ? currentRow() : -1;
}

// The range check matters for readers, whose row may have gone and then be -1.
void MenuItemListView::activateRow(int row) {
    if (row >= 0 && row < m_model.rowCount()) {
        emit rowClicked(row);
    }
}

// Records where each row is drawn now, to be called before the model changes. As rowFrame()
// includes a running move, an interrupted one goes on from where it was seen.
void MenuItemListView::prepareMotion() {
    m_motionBefore.clear();
    const std::vector<RowKey>& shown = keys();
    m_motionBefore.reserve(qsizetype(shown.size()));
    for (size_t row = 0; row < shown.size(); ++row) {
        m_motionBefore.insert(shown[row], rowFrame(int(row)).top());
    }
}

// Moves the rows from the places prepareMotion() recorded to their new ones; to be called after
// the model changed. Without a curve they jump. An empty record, from a missing prepareMotion() or
// a list that had no rows, gives neither moves nor fades.
void MenuItemListView::startMotion(std::optional<MotionCurve> curve) {
    if (m_motion != nullptr) {
        // Stops a move under way; the rows go on from where they are.
        m_motion->stop();
        m_motion->deleteLater();
        m_motion = nullptr;
    }
    m_fading.clear();
    m_from.clear();
    m_to.clear();
    bool moves = false;
    if (!m_motionBefore.isEmpty()) {
        const std::vector<RowKey>& shown = keys();
        m_from.reserve(shown.size());
        m_to.reserve(shown.size());
        for (size_t row = 0; row < shown.size(); ++row) {
            const int to = layoutTop(int(row));
            const auto before = m_motionBefore.constFind(shown[row]);
            const bool known = before != m_motionBefore.cend();
            // When the first row is deleted, the second has one step as its old top and 0 as its
            // new one, so it slides up. A row with no record starts in its place and fades in
            // instead.
            const int from = known ? *before : to;
            if (!known && curve) {
                m_fading.insert(int(row));
            }
            moves = moves || from != to;
            m_from.push_back(from);
            m_to.push_back(to);
        }
    }
    // The record serves one change only; kept, it would give the next move outdated starting
    // points.
    m_motionBefore.clear();
    // With a curve, new rows alone are reason enough to animate, even if no other row moves.
    if (curve && (moves || !m_fading.isEmpty())) {
        auto* motion = new MotionAnimation(*curve, this);
        m_motion = motion;
        motion->setStartValue(0.0);
        motion->setEndValue(1.0);
        connect(motion, &QVariantAnimation::valueChanged, this, [this, motion](const QVariant& value) {
            if (m_motion == motion) {
                placeRows(value.toDouble());
            }
        });
        connect(motion, &QAbstractAnimation::finished, this, [this, motion] {
            if (m_motion != motion) {
                return;
            }
            // Cleared before the calls below: offset(), rowFading() and rowAt() then treat the
            // rows as at rest, so the hover is found at the final places. The settled signal comes
            // last, when all of this is done.
            m_motion = nullptr;
            motion->deleteLater();
            m_fading.clear();
            placeRows(1.0);
            refreshHover();
            emit settled();
        });
        // Progress may still be 1 from the last move. Set to 0 here, the first paint shows the
        // rows at their old places rather than at their goal.
        placeRows(0.0);
        motion->startAfter(0);
        return;
    }
    m_fading.clear();
    placeRows(1.0);
    // A jump is over at once, so its end is told right away. Nothing is told when no row moved.
    if (moves) {
        refreshHover();
        emit settled();
    }
}

bool MenuItemListView::animating() const {
    return m_motion != nullptr && m_motion->state() == QAbstractAnimation::Running;
}

bool MenuItemListView::rowFading(int row) const { return m_motion != nullptr && m_fading.contains(row); }

void MenuItemListView::placeRows(double progress) {
    m_progress = progress;
    viewport()->update();
    syncCross();
}

// Taken from the screen state as it is, including the cross if it stands on the row.
QPixmap MenuItemListView::rowImage(int row) const { return viewport()->grab(rowFrame(row)); }

// A press only remembers its row; the click is told on release, so that the press can still become
// a drag. A press of another button forgets the row.
void MenuItemListView::mousePressEvent(QMouseEvent* event) {
    m_pressDrag.press(*event);
    m_pressRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    event->accept();
}

void MenuItemListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    setHovered(rowAt(at));
    const int pressed = m_pressRow;
    // Free slots can be clicked but not dragged.
    if (pressed < 0 || m_model.item(pressed) == nullptr) {
        event->accept();
        return;
    }
    if (const std::optional<QPoint> pressAt = m_pressDrag.dragStart(*event)) {
        m_pressRow = -1; // a drag is no click
        emit dragRequested(pressed, *pressAt);
    }
    event->accept();
}

// A click needs press and release of the left button on the same row; letting go elsewhere, or in
// a gap, cancels it.
void MenuItemListView::mouseReleaseEvent(QMouseEvent* event) {
    m_pressDrag.release();
    const int pressed = std::exchange(m_pressRow, -1);
    if (event->button() == Qt::LeftButton && pressed >= 0 && rowAt(event->position().toPoint()) == pressed) {
        emit rowClicked(pressed);
    }
    event->accept();
}

// Qt sends this in place of the second press. Treated as a press, two quick clicks give two
// rowClicked signals.
void MenuItemListView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

int MenuItemListView::dropRowAt(const QPoint& at) const {
    const int row = rowAt(at);
    // A loose ring item names no slot to drop onto: drops over it go to the section.
    return row >= 0 && (m_model.flags(m_model.index(row)) & Qt::ItemIsDropEnabled) ? row : -1;
}

// No value means that no drag is over the view, while -1 means one is over it but on no row that
// takes drops. Going from row 2 into a gap tells 2 left, then -1 entered: leaving comes first, so
// there is one target at a time.
void MenuItemListView::setDropRow(std::optional<int> row) {
    if (row == m_dropRow) {
        return;
    }
    if (const std::optional<int> left = std::exchange(m_dropRow, row)) {
        emit dropTargeted(*left, false);
    }
    if (row) {
        emit dropTargeted(*row, true);
    }
}

void MenuItemListView::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropRow(dropRowAt(event->position().toPoint()));
}

void MenuItemListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropRow(dropRowAt(event->position().toPoint()));
}

void MenuItemListView::dragLeaveEvent(QDragLeaveEvent*) { setDropRow(std::nullopt); }

void MenuItemListView::dropEvent(QDropEvent* event) {
    // Read now: the data goes with the drag. The handler may change the rows.
    const QStringList texts = ItemDragState::textsOf(event->mimeData());
    const int row = dropRowAt(event->position().toPoint());
    // Emptied directly rather than through setDropRow(), so no dropTargeted signal goes out for
    // the row.
    m_dropRow.reset(); // the drop itself clears the target's part of the state
    // Called through a copy, so the function under way stays alive if dropHandler is replaced
    // during the call. It is given -1 for a drop on no particular row, and its answer decides
    // whether the drag's source sees the drop accepted.
    const auto handler = dropHandler;
    if (handler && handler(row, texts)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

bool MenuItemListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        setHovered(-1);
        break;
    case QEvent::Enter:
        // Coming back, the pointer may land on any row, and the rows may have changed meanwhile,
        // so the hover is worked out afresh.
        refreshHover();
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && m_model.item(row) == nullptr) {
            QToolTip::showText(help->globalPos(), m_model.index(row).data(Qt::DisplayRole).toString(), viewport());
        } else {
            QToolTip::hideText();
        }
        // Handled here entirely: a free slot shows its text, other places close an open tip, and
        // QListView's own tip handling is skipped.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void MenuItemListView::keyPressEvent(QKeyEvent* event) {
    // The column's handler moves the selection and acts on the selected item: the view's own
    // current index and type-ahead would be a second keyboard row.
    event->ignore();
}

void MenuItemListView::focusInEvent(QFocusEvent* event) {
    // Not the item view's own, which makes a first row current (and heard) that is not selected.
    QWidget::focusInEvent(event); // NOLINT(bugprone-parent-virtual-call)
    // The focus ring and the keyboard mark depend on the focus, so they are painted anew; losing
    // the focus does the same.
    viewport()->update();
    // Reached by Tab or Shift+Tab from anywhere, the keyboard's row is shown before it is heard. A
    // click's own row is where the pointer is, and the rows must not move under it.
    const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // With no current row the first one is shown. In an empty list the test 0 < 0 fails and
    // nothing scrolls.
    if (const int row = std::max(keyboardRow(), 0); byTab && row < m_model.rowCount()) {
        scrollTo(m_model.index(row));
    }
    // The row is looked up when the callback runs, so it is the keyboard's row of that moment.
    tellRowAfterEntry(this, [this] { tellFocus(accessibleRow(keyboardRow())); });
}

void MenuItemListView::focusOutEvent(QFocusEvent* event) {
    // As on entry, QListView's own handling is passed over.
    QWidget::focusOutEvent(event); // NOLINT(bugprone-parent-virtual-call)
    viewport()->update();
}

QVariant MenuItemListView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        // What a scroll area brings into view when the focus comes here: the keyboard's row, or the
        // first one.
        const QRect frame = rowFrame(std::max(keyboardRow(), 0));
        // The frame is turned from viewport to view coordinates. An empty list has no first row
        // and answers with an empty rectangle.
        return frame.isNull() ? QRect() : QRect(viewport()->mapTo(this, frame.topLeft()), frame.size());
    }
    return QListView::inputMethodQuery(query);
}

void MenuItemListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The cross stands at the trailing edge of its row, which moves with the width.
    syncCross();
}

} // namespace tessarune
