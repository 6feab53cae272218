/*
 * Shows a dropdown's options in a list view and turns clicks, keys and a screen reader's presses
 * into picked(). The options live in a small model; a delegate reads them back from it by row and
 * hands each to DropdownOptionRow to draw. The view's current index is the keyboard cursor, kept
 * apart from the chosen option, which is the one marked isSelected. Every route to picked() first
 * passes isPickable(). Replacing the options, the divider or the height limit ends in fitHeight(),
 * which fixes the widget's height. Options go in before the cursor is placed, since a model reset
 * drops the current index.
 */
#include "DesignSystem/Components/DropdownOptionList.hpp"

#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/LurelColors.hpp"

#include <QAbstractListModel>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace tessarune {

// Holds the options as a flat list. The delegate and the list read `options` directly, so a change
// to it has to go through replace() for the view to hear of it.
class DropdownOptionModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::vector<DropdownOptionRow::Option> options;

    // The swap sits between the two reset calls, so the view forgets its indexes and cached layout
    // along with the old rows.
    void replace(std::vector<DropdownOptionRow::Option> next) {
        beginResetModel();
        options = std::move(next);
        endResetModel();
    }

    // A valid parent is one of the rows, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(options.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(options.size())) {
            return {};
        }
        const auto& option = options[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return option.title;
        case Qt::CheckStateRole:
            return option.isSelected ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            // An empty variant, not an empty string, is what tells the view there is no tooltip or
            // description.
            return option.unavailable ? QVariant(*option.unavailable) : QVariant();
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) {
            return Qt::NoItemFlags;
        }
        // Without ItemIsEnabled the view emits no clicked() for the row; isPickable() applies the
        // same condition to the keys and the reader.
        if (index.row() < int(options.size()) && options[size_t(index.row())].unavailable) {
            return Qt::ItemNeverHasChildren;
        }
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
};

namespace {

// Distance from the top of one row to the top of the next, without a divider.
double rowPitch() {
    return DropdownOptionRow::rowHeight() + DropdownOptionList::rowSpacing;
}

// Draws one cell: the row at its top, the spacing and perhaps the divider beneath. It keeps
// references, so the model and the view must outlive its use; the list makes both it and the model
// its children.
class OptionDelegate : public QStyledItemDelegate {
public:
    OptionDelegate(const DropdownOptionModel& model, const DropdownOptionList& view, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= int(m_model.options.size())) {
            return;
        }
        QRectF frame(option.rect);
        // The cell is taller than the row by the spacing and any divider, so the backing must be
        // cut to the row's own height.
        frame.setHeight(DropdownOptionRow::rowHeight());
        // The keyboard's cursor row looks as the pointer's row does.
        const bool cursor = option.state.testFlag(QStyle::State_HasFocus) && m_view.hasFocus();
        DropdownOptionRow::paint(*painter, frame, m_model.options[size_t(index.row())],
                                 option.state.testFlag(QStyle::State_MouseOver) || cursor);
        // The room below this row is 2 of spacing plus 7 of dividerSpace, 9 in all; less the
        // line's 1 and halved, that leaves 4 above the line and 4 below.
        if (index.row() == m_view.dividerAfter()) {
            // In the middle of the room below the row, across the list's width.
            const double y = frame.bottom() + (rowPitch() + DropdownOptionList::dividerSpace - DropdownOptionRow::rowHeight() - 1) / 2;
            painter->fillRect(QRectF(option.rect.left(), y, option.rect.width(), 1), withOpacity(LurelColors::textOnLight, 0.1));
        }
    }
    // Must agree with contentHeight(): a divider adds the same dividerSpace in both, or the list
    // would be taller or shorter than its rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const double divider = index.row() == m_view.dividerAfter() ? DropdownOptionList::dividerSpace : 0;
        return {option.rect.width(), int(std::ceil(rowPitch() + divider))};
    }

private:
    const DropdownOptionModel& m_model;
    const DropdownOptionList& m_view;
};

} // namespace

DropdownOptionList::DropdownOptionList(QWidget* parent)
    : QListView(parent)
    , m_model(new DropdownOptionModel(this)) {
    setModel(m_model);
    setItemDelegate(new OptionDelegate(*m_model, *this, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    // The choice is shown by the option's own isSelected and the cursor by the current index, so
    // the view's selection has no part to play.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view emits entered() on a plain pointer move only while mouse tracking is on; the
    // cursor's following of the pointer rests on it.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // With a transparent base the viewport lays no ground of its own, and what is behind the list
    // shows between the rows.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The keyboard's cursor follows the pointer, so one row is lit.
    connect(this, &QListView::entered, this, [this](const QModelIndex& index) {
        // Over a row that cannot be picked the cursor stays on the last one that could.
        if (isPickable(index.row())) {
            setCurrentIndex(index);
        }
    });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (isPickable(index.row())) {
            emit picked(index.row());
        }
    });
}

DropdownOptionList::~DropdownOptionList() = default;

// The divider's position is kept across new options; where it lies past the last row it is neither
// drawn nor counted in the height.
void DropdownOptionList::setOptions(std::vector<DropdownOptionRow::Option> options) {
    m_model->replace(std::move(options));
    paintedElementsChanged();
    fitHeight();
}

const std::vector<DropdownOptionRow::Option>& DropdownOptionList::options() const {
    return m_model->options;
}

void DropdownOptionList::setMaximumListHeight(double height) {
    m_maximumHeight = height;
    fitHeight();
}

QRect DropdownOptionList::rowRect(int row) const {
    if (row < 0 || row >= int(m_model->options.size())) {
        return {};
    }
    // visualRect() gives the whole cell, with the spacing and any divider below the row, so the
    // height is cut back to the row's.
    QRect rect = visualRect(m_model->index(row));
    rect.setHeight(int(DropdownOptionRow::rowHeight()));
    return rect;
}

int DropdownOptionList::hoveredRow() const {
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(at)) {
        return -1;
    }
    // The spacing under a row belongs to its cell and counts as that row; where there is no cell
    // the index is invalid and its row is -1.
    return indexAt(at).row();
}

QSize DropdownOptionList::sizeHint() const {
    // fitHeight() has already fixed the height, so a layout is told that one and not the view's
    // default.
    return {QListView::sizeHint().width(), height()};
}

void DropdownOptionList::setDividerAfter(int row) {
    if (row == m_dividerAfter) {
        return;
    }
    m_dividerAfter = row;
    // Rows of one height let the view skip measuring each; the row over a divider is taller.
    setUniformItemSizes(row < 0);
    // Row heights changed without any change in the model, so the view has to be asked to lay its
    // rows out again.
    scheduleDelayedItemsLayout();
    fitHeight();
}

void DropdownOptionList::focusCurrentChoice() {
    moveCursorToCurrentChoice();
    setFocus(Qt::PopupFocusReason);
}

void DropdownOptionList::moveCursorToCurrentChoice() {
    const auto& options = m_model->options;
    // With no option selected this is options.size(), which isPickable() refuses, so that case too
    // falls to the first pickable row.
    int row = int(std::find_if(options.begin(), options.end(), [](const auto& o) { return o.isSelected; }) - options.begin());
    // A current choice that cannot be picked again (no longer offered) holds no cursor: the keys
    // would have nowhere to go from it.
    if (!isPickable(row)) {
        // Starting from -1, the search gives -1 when no row can be picked, and the cursor is then
        // left alone.
        row = cursorAfter(Qt::Key_Home, -1, int(options.size()), 1, [this](int r) { return isPickable(r); });
    }
    if (row >= 0) {
        setCurrentIndex(m_model->index(row));
        scrollTo(currentIndex());
    }
}

// Works on numbers alone and touches no view, so it serves any list that can say which of its rows
// are pickable.
int DropdownOptionList::cursorAfter(int key, int current, int rowCount, int pageRows, const std::function<bool(int)>& pickable) {
    // The nearest row `pickable` allows from `from` on, stepping by `step`, within the rows.
    const auto nearest = [&](int from, int step, int stop) {
        for (int row = from; row != stop && row >= 0 && row < rowCount; row += step) {
            if (pickable(row)) {
                return row;
            }
        }
        return -1;
    };
    // Without a cursor, Up and Page Up start from the last row, Down and Page Down from the first.
    // An empty list always lands here, which keeps the clamp below from a range ending at -1.
    const bool none = current < 0 || current >= rowCount;
    int found = -1;
    switch (key) {
    case Qt::Key_Home:
        found = nearest(0, 1, rowCount);
        break;
    case Qt::Key_End:
        found = nearest(rowCount - 1, -1, -1);
        break;
    case Qt::Key_Up:
        found = none ? nearest(rowCount - 1, -1, -1) : nearest(current - 1, -1, -1);
        break;
    case Qt::Key_Down:
        found = none ? nearest(0, 1, rowCount) : nearest(current + 1, 1, rowCount);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = key == Qt::Key_PageUp ? -1 : 1;
        if (none) {
            found = step < 0 ? nearest(rowCount - 1, -1, -1) : nearest(0, 1, rowCount);
            break;
        }
        // A page on, or the last row in that direction; else the nearest row short of it.
        const int target = std::clamp(current + step * std::max(1, pageRows), 0, rowCount - 1);
        // With 10 rows, the cursor on 2 and 4 rows a page, Page Down aims at 6 and tries 6 to 9;
        // if none can be picked it tries 5, 4 and 3, and failing those the cursor stays on 2.
        found = nearest(target, step, step < 0 ? -1 : rowCount);
        if (found < 0) {
            found = nearest(target - step, -step, current);
        }
        break;
    }
    default:
        break;
    }
    return found >= 0 ? found : current;
}

bool DropdownOptionList::answerKey(QListView& view, QKeyEvent& event, const std::function<bool(int)>& pickable,
                                   const std::function<void(int)>& pick) {
    const int key = event.key();
    const bool picks = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    const bool moves = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                       key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (!picks && !moves) {
        return false;
    }
    // Accepted before the press rule is asked, so a repeat or a modified key is used up here and
    // does not reach the parent widgets.
    event.accept();
    // A key held since it opened the list repeats here and picks nothing, as on a button; nor does a
    // key with a modifier.
    if (!ListKeys::acts(event)) {
        return true;
    }
    const int current = view.currentIndex().isValid() ? view.currentIndex().row() : -1;
    if (picks) {
        if (current >= 0 && pickable(current)) {
            pick(current);
        }
        return true;
    }
    const int rowCount = view.model() ? view.model()->rowCount() : 0;
    // sizeHintForRow() is -1 for a list without rows; the floor of 1 keeps the division below
    // valid. A viewport 300 high with a pitch of 30 makes a page of 10 rows.
    const int pitch = std::max(1, view.sizeHintForRow(0));
    const int row = cursorAfter(key, current, rowCount, std::max(1, view.viewport()->height() / pitch), pickable);
    if (row >= 0 && row != current) {
        view.setCurrentIndex(view.model()->index(row, 0));
    }
    // Done even when the cursor did not move, so a key brings back a cursor row that was scrolled
    // out of view.
    if (row >= 0) {
        view.scrollTo(view.model()->index(row, 0));
    }
    return true;
}

bool DropdownOptionList::closesList(const QKeyEvent& event) {
    // The keypad flag is masked out because Qt sets it for keypad arrows, and on macOS for every
    // arrow key.
    return event.key() == Qt::Key_Up && (event.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

void DropdownOptionList::keyPressEvent(QKeyEvent* event) {
    // Has to come before answerKey(), which counts Up among its keys and would accept it even with
    // Alt held.
    if (closesList(*event)) {
        event->ignore(); // the popover's, which closes
        return;
    }
    if (!answerKey(*this, *event, [this](int row) { return isPickable(row); }, [this](int row) { emit picked(row); })) {
        QListView::keyPressEvent(event);
    }
}

int DropdownOptionList::paintedElementCount() const {
    return int(m_model->options.size());
}

PaintedElement DropdownOptionList::paintedElement(int index) const {
    PaintedElement element;
    if (index < 0 || index >= paintedElementCount()) {
        return element;
    }
    const DropdownOptionRow::Option& option = m_model->options[size_t(index)];
    element.name = option.title;
    element.description = option.unavailable.value_or(QString());
    element.role = QAccessible::ListItem;
    // rowRect() is in the viewport's coordinates; the shift turns them into the list widget's.
    element.rect = rowRect(index).translated(viewport()->pos());
    element.enabled = !option.unavailable.has_value();
    element.selectable = element.enabled;
    element.focusable = element.enabled;
    // Follows the cursor whether or not the list itself has the keyboard focus.
    element.focused = element.enabled && currentIndex().row() == index;
    element.checkable = true;
    element.checked = option.isSelected;
    return element;
}

void DropdownOptionList::pressPaintedElement(int index) {
    if (isPickable(index)) {
        emit picked(index);
    }
}

bool DropdownOptionList::isPickable(int row) const {
    // The range test lets callers pass -1 or options.size() as they come, as the cursor search and
    // the lookup of the current choice do.
    return row >= 0 && row < int(m_model->options.size()) && !m_model->options[size_t(row)].unavailable;
}

void DropdownOptionList::updateGeometries() {
    // Each row's cell holds the spacing below it; below the last row it is no part of the list, so
    // the view scrolls no further than the last row's own bottom.
    resizeContents(contentsSize().width(), int(std::ceil(contentHeight())));
    QListView::updateGeometries();
}

double DropdownOptionList::contentHeight() const {
    const int rows = int(m_model->options.size());
    // Three rows have two gaps, so one spacing of 2 comes off the three pitches; a divider adds 7.
    // An empty list comes to 0.
    return rows * rowPitch() - (rows > 0 ? rowSpacing : 0) + (m_dividerAfter >= 0 && m_dividerAfter < rows ? dividerSpace : 0);
}

void DropdownOptionList::fitHeight() {
    const double content = contentHeight();
    const double shown = m_maximumHeight > 0 ? std::min(content, m_maximumHeight) : content;
    // Rounded up so that a fraction of a point does not cut the last row or leave the list
    // scrolling by it.
    setFixedHeight(int(std::ceil(shown)));
}

} // namespace tessarune
