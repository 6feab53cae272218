/*
 * Shows the menus as a list worked by mouse, keyboard and screen reader, which asks for changes by
 * signal and makes none to the model itself. Input ends in selectRequested, deleteRequested or
 * copyRequested; the model's rows say what is selected, and syncSelection carries that into Qt's
 * selection, with m_syncing set so that it does not return as a new request. After the model's
 * selected row changes, syncSelection has to be called, as no model signal is connected to it
 * here. m_hovered is shared by the painting delegate and the delete control's hit test.
 */
#include "Features/Settings/ProfileEditor/MenuListView.hpp"

#include "DesignSystem/A11yAnnouncement.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Features/Settings/ProfileEditor/MenuListModel.hpp"
#include "Features/Settings/ProfileEditor/MenuRow.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

namespace tessarune {

namespace {

// Paints each row through MenuRow, inset by half the gap above and below.
class MenuRowDelegate final : public QStyledItemDelegate {
public:
    explicit MenuRowDelegate(MenuListView* view)
        : QStyledItemDelegate(view)
        , m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const MenuListModel::Row* row = m_view->menus().row(index.row());
        if (!row) {
            return;
        }
        const QRectF frame = QRectF(option.rect).adjusted(0, MenuListView::rowGap / 2.0, 0, -MenuListView::rowGap / 2.0);
        MenuRow::paint(*painter, frame, row->menu, row->state, m_view->hoveredRow() == index.row(),
                       m_view->viewport());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // As narrow as can be: the list stretches every row to its width.
        return {1, MenuRow::sizeHint().height() + MenuListView::rowGap};
    }

private:
    MenuListView* m_view;
};

} // namespace

MenuListView::MenuListView(MenuListModel& model, QWidget* parent)
    : QListView(parent)
    , m_menus(model) {
    setModel(&model);
    setItemDelegate(new MenuRowDelegate(this));
    // The delegate's sizeHint ignores the index, so one measured row stands for the whole list.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Hovering needs moves with no button pressed, which Qt delivers only while tracking is on.
    setMouseTracking(true);
    // A cell already holds half a gap above and below its frame, so the margin is cut by that
    // half: with a margin of 10 and a gap of 4, the viewport starts at 8 and the first frame at 8
    // + 2 = 10.
    setViewportMargins(margin, margin - rowGap / 2, margin, margin - rowGap / 2);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    // A reader keeps the name it was once told of a row: a row that changed (a renamed menu) tells its
    // name again.
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        if (!QAccessible::isActive()) {
            return;
        }
        for (int row = first.row(); row <= last.row(); ++row) {
            QAccessibleEvent named(this, QAccessible::NameChanged);
            named.setChild(row);
            QAccessible::updateAccessibility(&named);
        }
    });
    // Rows that move under a pointer standing still change the hovered row too.
    connect(&model, &QAbstractItemModel::rowsInserted, this, &MenuListView::rehover);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &MenuListView::rehover);
    connect(&model, &QAbstractItemModel::modelReset, this, &MenuListView::rehover);
}

// Brings Qt's selection in line with the model's selected row. With row 2 selected and the focus
// here, row 2 becomes both current and selected; without the focus it is selected and no row is
// current; with nothing selected both are cleared. When that already holds, nothing is set and the
// list does not scroll.
void MenuListView::syncSelection() {
    const std::optional<int> selected = m_menus.selectedRow();
    const QModelIndex target = selected ? m_menus.index(*selected) : QModelIndex();
    // The keyboard's row is there only while the list has the keys: a reader takes a list's current
    // row for the focused element wherever the focus is, and hears it each time it is set.
    const QModelIndex current = hasFocus() ? target : QModelIndex();
    const bool selectionHolds = target.isValid() ? selectionModel()->isSelected(target) : !selectionModel()->hasSelection();
    if (current == currentIndex() && selectionHolds) {
        return;
    }
    // The selection model calls currentChanged and selectionChanged before it returns. Without the
    // flag they would take this update for the user's choice and emit selectRequested for what the
    // model already shows.
    m_syncing = true;
    if (current.isValid()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    } else if (target.isValid()) {
        // Current row and selection are set apart here: NoUpdate drops the current row without
        // touching the selection, and select() then marks the target without making it current.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clear();
    }
    if (target.isValid()) {
        scrollTo(target);
    }
    m_syncing = false;
}

// m_entering spans both syncSelection and the base handler, since either may set the current row
// and reach currentChanged. The row is told afterwards: the lambda looks it up when it is called,
// and passes null if there is no current row or no accessible interface.
void MenuListView::focusInEvent(QFocusEvent* event) {
    m_entering = true;
    syncSelection(); // the selected row is where the keys start
    QListView::focusInEvent(event);
    m_entering = false;
    tellRowAfterEntry(this, [this] {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
        tellFocus(list != nullptr && currentIndex().isValid() ? list->child(currentIndex().row()) : nullptr);
    });
}

// The base handler goes first; once the focus is elsewhere, syncSelection drops the current row
// and keeps the selected one marked.
void MenuListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    syncSelection();
}

std::optional<QUuid> MenuListView::menuAt(int row) const {
    const MenuListModel::Row* entry = m_menus.row(row);
    return entry ? std::optional(entry->menu.id()) : std::nullopt;
}

bool MenuListView::showsDelete(int row) const {
    const MenuListModel::Row* entry = m_menus.row(row);
    return entry && row == m_hovered && MenuRow::deletable(entry->state);
}

// The painted part of a row in viewport coordinates, or an empty rectangle for a row that does not
// exist. It has to match the inset in the delegate's paint, which halves the gap as a fraction;
// the two agree exactly for an even gap.
QRect MenuListView::rowFrame(int row) const {
    const QRect cell = visualRect(m_menus.index(row));
    return cell.isValid() ? cell.adjusted(0, rowGap / 2, 0, -rowGap / 2) : QRect();
}

QRect MenuListView::deleteControl(int row) const {
    return MenuRow::deleteControl(QRectF(rowFrame(row))).toAlignedRect();
}

// The control counts only on the hovered row, so m_hovered has to be up to date before a press is
// tested. Over empty space indexAt gives row -1, which is no hit.
bool MenuListView::deleteHit(const QPoint& viewportPoint) const {
    const int row = indexAt(viewportPoint).row();
    return row >= 0 && showsDelete(row) && deleteControl(row).contains(viewportPoint);
}

void MenuListView::setHovered(int row) {
    if (row == m_hovered) {
        return;
    }
    // Taken before m_hovered changes, so that the row losing its highlight is repainted as well.
    // For -1 the index is invalid and its rectangle empty, so nothing is repainted on that side.
    const QRect before = visualRect(m_menus.index(m_hovered));
    m_hovered = row;
    viewport()->update(before);
    viewport()->update(visualRect(m_menus.index(m_hovered)));
}

// The old number may now belong to another menu, so it is dropped before the row under the pointer
// is looked up. The whole viewport is repainted because setHovered returns early when the result
// is -1, and otherwise refreshes only the new row.
void MenuListView::rehover() {
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    m_hovered = -1;
    setHovered(viewport()->underMouse() ? indexAt(pointer).row() : -1);
    viewport()->update();
}

void MenuListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (m_entering) {
        // Not the list view's own, which tells readers of the row before the list is told of.
        QAbstractItemView::currentChanged(current, previous);
    } else {
        QListView::currentChanged(current, previous);
    }
    // Arrow keys, clicks and openActions come through here when they move the current row, so
    // moving it is itself the request to show that menu. Changes made by syncSelection are left
    // out.
    if (!m_syncing && current.isValid()) {
        if (const std::optional<QUuid> id = menuAt(current.row())) {
            emit selectRequested(*id);
        }
    }
}

void MenuListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (m_syncing) {
        return;
    }
    // A screen reader's action on a row selects it without making it current: ask for it as a click
    // does. A row it unselects is selected again, as the model still has it.
    const QModelIndexList rows = selected.indexes();
    if (!rows.isEmpty() && rows.first() != currentIndex()) {
        if (const std::optional<QUuid> id = menuAt(rows.first().row())) {
            emit selectRequested(*id);
        }
    } else if (rows.isEmpty() && !deselected.isEmpty()) {
        // Put off to the next turn of the event loop, so that the selection is not changed again
        // from inside its own change signal.
        QTimer::singleShot(0, this, &MenuListView::syncSelection);
    }
}

void MenuListView::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
    // Keys on the number pad carry KeypadModifier; with it masked out, the pad's Enter passes the
    // NoModifier test below like Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool acting = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
                        key == Qt::Key_Delete || key == Qt::Key_Backspace;
    if ((acting || ListKeys::moves(key)) && !ListKeys::acts(*event)) {
        event->accept(); // a held key shows or deletes once; with a modifier these keys do nothing
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (const std::optional<QUuid> id = menuAt(row); id && modifiers == Qt::NoModifier) {
            emit selectRequested(*id);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (const MenuListModel::Row* entry = m_menus.row(row); entry && modifiers == Qt::NoModifier) {
            if (MenuRow::deletable(entry->state)) {
                const QUuid id = entry->menu.id(); // the rows change while the deletion is told
                emit deleteRequested(id);
            } else if (!event->isAutoRepeat()) {
                tellUndeletable(row);
            }
            event->accept();
            return;
        }
        break;
    case Qt::Key_C:
        if (modifiers == Qt::ControlModifier && !event->isAutoRepeat()) {
            emit copyRequested();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        if (event->key() == Qt::Key_Menu || modifiers == Qt::ShiftModifier) {
            if (row >= 0) {
                openActions(row, viewport()->mapToGlobal(rowFrame(row).bottomLeft()));
            }
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void MenuListView::tellUndeletable(int row) {
    const MenuListModel::Row* entry = m_menus.row(row);
    const QString why = entry ? MenuRow::undeletableText(entry->state) : QString();
    if (why.isEmpty()) {
        return;
    }
    // Seen where the row shows its badge, and heard.
    const QRect frame = rowFrame(row);
    QToolTip::showText(viewport()->mapToGlobal(QPoint(frame.right() - frame.height(), frame.bottom())), why, viewport(),
                       frame);
    A11y::announce(this, why);
}

// Opens the row's menu without waiting for a choice; the returned pointer is null for a row that
// does not exist, and otherwise lasts until the menu closes and deletes itself. Copy names no menu
// in its signal, which is why the row is made current first, while delete carries the id taken at
// opening and keeps to that menu if the rows shift meanwhile.
QMenu* MenuListView::openActions(int row, const QPoint& at) {
    const MenuListModel::Row* entry = m_menus.row(row);
    if (!entry) {
        return nullptr;
    }
    const QUuid id = entry->menu.id();
    setCurrentIndex(m_menus.index(row)); // the actions act on the shown menu
    auto* actions = new QMenu(this);
    actions->setAttribute(Qt::WA_DeleteOnClose);
    actions->setObjectName(QStringLiteral("settings.menuColumn.actions"));
    actions->addAction(L("コピー", "menu row actions: copy"), this, &MenuListView::copyRequested);
    QAction* remove = actions->addAction(L("削除", "menu row actions: delete"), this,
                                         [this, id] { emit deleteRequested(id); });
    remove->setEnabled(MenuRow::deletable(entry->state));
    actions->popup(at);
    return actions;
}

// A right click acts on the row under the pointer, and a request from the keyboard on the current
// row, with the menu at its lower left corner. Over empty space no menu opens, yet the event is
// accepted so that no parent opens one.
void MenuListView::contextMenuEvent(QContextMenuEvent* event) {
    const int row =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(viewport()->mapFromGlobal(event->globalPos())).row()
                                                    : currentIndex().row();
    if (row >= 0) {
        openActions(row, event->reason() == QContextMenuEvent::Mouse
                             ? event->globalPos()
                             : viewport()->mapToGlobal(rowFrame(row).bottomLeft()));
    }
    event->accept();
}

void MenuListView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The press is kept from QListView, which would otherwise select the row and so ask to show
    // the menu about to be deleted. Only the row is noted; the deletion waits for the release.
    if (event->button() == Qt::LeftButton && deleteHit(at)) {
        // The delete control is no part of the row's selection.
        m_pressedDelete = indexAt(at).row();
        event->accept();
        return;
    }
    m_pressedDelete = -1;
    QListView::mousePressEvent(event);
}

void MenuListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_pressedDelete >= 0) {
        // Cleared before the signal goes out, so the press is over whatever the receiver does to
        // the rows. A press on row 3 deletes only if the release is on row 3's control; letting go
        // elsewhere cancels it.
        const int pressed = std::exchange(m_pressedDelete, -1);
        if (event->button() == Qt::LeftButton && indexAt(at).row() == pressed && deleteHit(at)) {
            if (const std::optional<QUuid> id = menuAt(pressed)) {
                emit deleteRequested(*id);
            }
        }
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void MenuListView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()).row());
    // Moves after a press on the delete control stay away from the base class, so they cannot
    // start dragging the row.
    if (m_pressedDelete >= 0) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

bool MenuListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        setHovered(-1);
        break;
    case QEvent::Enter:
        rehover();
        break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (deleteHit(help->pos())) {
            QToolTip::showText(help->globalPos(), L("メニューを削除", "menu row: delete"), viewport());
        } else {
            QToolTip::hideText();
        }
        // Handled here in both cases, so the base class never looks for a tooltip from the model
        // or delegate.
        return true;
    }
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void MenuListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!hasFocus() || !currentIndex().isValid()) {
        return;
    }
    // The focus ring around the current row.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and centred on its path, so moving the path in by 1 puts the ring's outer
    // edge on the row's frame instead of in the gap.
    const QRectF frame = QRectF(rowFrame(currentIndex().row())).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(withOpacity(LurelColors::systemAccent(), 0.8), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, MenuRow::radius, MenuRow::radius);
}

} // namespace tessarune
