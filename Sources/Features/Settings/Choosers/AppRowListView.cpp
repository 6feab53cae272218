/*
 * Lists applications under section headers and paints the rows itself, with either a switch or an
 * "already added" mark at the right. The keyboard's row is remembered by application key and not
 * by number, so it follows its application when the model moves rows. Keys from the list or an
 * attached search field, clicks and presses from assistive tools end in toggleRequested or picked;
 * the host changes the model, and the answer returns through dataChanged and entriesApplied.
 * Painting, hit testing and accessibility all take their geometry from rowRect() and switchRect(),
 * which must stay in step with the delegate's sizeHint().
 */
#include "Features/Settings/Choosers/AppRowListView.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/AppIconLoader.hpp"
#include "DesignSystem/Components/DropdownOptionList.hpp"
#include "DesignSystem/Components/SwitchToggle.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/Choosers/AppRowListModel.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace tessarune {

namespace {

constexpr double rowIconSide = 22;
constexpr int rowGap = 1;     // between one row and the next
constexpr int switchWidth = 34;
constexpr int switchHeight = 20;

const QFont& nameFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    return font;
}
const QFont& headerFont() {
    static const QFont font = [] {
        QFont f = Typography::font(TextSize::hint, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
        return f;
    }();
    return font;
}
const QFont& markFont() {
    static const QFont font = Typography::font(TextSize::hint);
    return font;
}
QString markText() {
    return loc("追加済み");
}
// Given to screen readers as the row's description in paintedElement(); it is not drawn.
QString switchName(bool on) {
    return on ? loc("除外中") : loc("除外しない");
}

// Asked for every row at each layout: measured once.
int appRowHeight() {
    // Padding of 6 above and below the taller of icon and text: a font 18 high gives 6 + 22 + 6 =
    // 34.
    static const int height = qCeil(6 + qMax(rowIconSide, QFontMetricsF(nameFont()).height()) + 6);
    return height;
}
int headerRowHeight() {
    // The 10 above the text is the same offset paintHeader uses.
    static const int height = qCeil(10 + QFontMetricsF(Typography::font(TextSize::hint, QFont::DemiBold)).height() + 3);
    return height;
}

// Draws each row from the model; the view says which row is hovered and which has the keyboard.
class AppRowDelegate final : public QStyledItemDelegate {
public:
    explicit AppRowDelegate(AppRowListView* view) : QStyledItemDelegate(view), m_view(view) {}

    // The spacing between rows is part of the item's height, and rowRect() takes it off again. A
    // single application row of 34 with insets of 8 at top and bottom is 50 high; a later row has
    // rowGap above it instead of the top inset. The width of 200 does not set how wide a row is
    // drawn, as rowRect() goes by the viewport.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const AppRowListModel& model = *m_view->rowModel();
        const int row = index.row();
        int height = model.isApp(row) ? appRowHeight() : headerRowHeight();
        height += row == 0 ? m_view->insets().top : rowGap;
        if (row == model.rowCount() - 1) {
            height += m_view->insets().bottom;
        }
        return {200, height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int row = index.row();
        // Taken from the view and not from the style option, so that what is drawn is also what a
        // click hits.
        const QRect frame = m_view->rowRect(row);
        if (frame.isEmpty()) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (m_view->rowModel()->isApp(row)) {
            paintApp(*painter, frame, row);
        } else {
            paintHeader(*painter, frame, m_view->rowModel()->entry(row).title);
        }
        painter->restore();
    }

private:
    void paintHeader(QPainter& painter, const QRect& frame, const QString& title) const {
        const QFontMetricsF metrics(headerFont());
        const QRectF line(frame.left(), frame.top() + 10, frame.width(), metrics.height());
        painter.setFont(headerFont());
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.45));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    }

    void paintApp(QPainter& painter, const QRect& rect, int row) const {
        const AppRowItem& item = m_view->rowModel()->entry(row).item;
        const QRectF frame(rect);
        const bool current = m_view->currentRow() == row;
        // With switches the row itself is not clickable, so only the switch reacts to the pointer.
        const bool highlighted = m_view->trailing() == AppRowListView::Trailing::mark && m_view->hoveredRow() == row;
        if (highlighted || current) {
            paintBacking(painter, frame, 8, LurelColors::glassControlFill);
        }
        if (current) {
            painter.setPen(QPen(withOpacity(LurelColors::systemAccent(), 0.8), 2));
            painter.setBrush(Qt::NoBrush);
            // Drawn 1 inside the frame because half of the pen's width of 2 falls outside its
            // path.
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 8, 8);
        }
        const QRectF iconFrame(frame.left() + 9, frame.top() + (frame.height() - rowIconSide) / 2, rowIconSide,
                               rowIconSide);
        if (const QPixmap* pixmap =
                m_view->icons().pixmap(item.icon, static_cast<int>(rowIconSide), m_view->devicePixelRatioF())) {
            painter.drawPixmap(iconFrame, *pixmap, QRectF(pixmap->rect()));
        } else {
            paintBacking(painter, iconFrame.adjusted(2, 2, -2, -2), 5, LurelColors::glassControlFill);
        }
        // Stays 0 when the row has neither switch nor mark, which gives that room to the name.
        double trailingWidth = 0;
        if (m_view->trailing() == AppRowListView::Trailing::toggle) {
            trailingWidth = switchWidth;
            SwitchToggle::paint(painter, QRectF(m_view->switchRect(row)), m_view->switchPosition(row), LurelColors::brass,
                                m_view->isSwitchHovered(row), false);
        } else if (item.isOn) {
            // Measured as a label measures its text (one pixel wider than its bounds), so that it sits
            // where the label of the widget rows sat.
            trailingWidth =
                QFontMetrics(markFont()).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, markText()).width() + 1;
            painter.setFont(markFont());
            painter.setPen(withOpacity(LurelColors::textOnLight, 0.4));
            painter.drawText(QRectF(frame.right() + 1 - 9 - trailingWidth, frame.top(), trailingWidth, frame.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, markText());
        }
        const double left = iconFrame.right() + 9;
        // In a frame 320 wide with a switch, the name starts at 9 + 22 + 9 = 40 and gets 320 - 9 -
        // 34 - 6 - 40 = 231. A very narrow frame gives 0 instead of a negative width.
        const double available = qMax(0.0, frame.width() - 9 - trailingWidth - 6 - (left - frame.left()));
        painter.setFont(nameFont());
        painter.setPen(LurelColors::textOnLight);
        const QString name = QFontMetricsF(nameFont()).elidedText(item.name, Qt::ElideRight, available);
        painter.drawText(QRectF(left, frame.top(), available, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }

    AppRowListView* m_view;
};

} // namespace

// The model must not be null and, like the icon loader, must outlive the view's use of it:
// setModel() takes no ownership.
AppRowListView::AppRowListView(AppRowListModel* model, AppIconLoader& icons, Trailing trailing, Insets insets,
                               QWidget* parent)
    : QListView(parent), m_model(model), m_icons(icons), m_trailing(trailing), m_insets(insets) {
    setModel(model);
    setItemDelegate(new AppRowDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    // Headers, applications, and the first and last rows differ in height, so one measured size
    // cannot stand for the rest.
    setUniformItemSizes(false);
    // The rows lie on the host's own background.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    m_slide.setDuration(150);
    m_slide.setEasingCurve(QEasingCurve::OutQuad);
    // The row is looked up by key at each step, as it may move during the slide. If it is gone,
    // updateRow() ignores the -1.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_slidePosition = value.toDouble();
        updateRow(m_model->rowOf(m_slideKey));
    });
    connect(&m_icons, &AppIconLoader::iconReady, viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &AppRowListModel::entriesApplied, this, &AppRowListView::entriesApplied);
    // Notes where the keyboard's row stood among the applications while the old rows are still in
    // place. With a header and then A, B and C, losing B notes position 1, and entriesApplied()
    // then picks the application at position 1, which is C.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        const int now = currentRow();
        if (now >= first && now <= last && hasFocus()) {
            const std::vector<int> rows = appRows();
            m_lostPosition = int(std::find(rows.begin(), rows.end(), now) - rows.begin());
        }
    });
    // Each model row is one painted element, so a change in the number of rows changes the
    // elements.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { paintedElementsChanged(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { paintedElementsChanged(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { paintedElementsChanged(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top, const QModelIndex& bottom) {
        for (int row = top.row(); row <= bottom.row(); ++row) {
            if (m_model->isApp(row) && m_model->entry(row).item.key == m_slideKey &&
                m_model->entry(row).item.isOn == m_slideTo) {
                // The change this list asked for has come: the switch slides over.
                m_slide.stop();
                m_slide.setStartValue(m_slideTo ? 0.0 : 1.0);
                m_slide.setEndValue(m_slideTo ? 1.0 : 0.0);
                // Set by hand so that a paint before the first step shows the old side. Switching
                // on runs from 0 to 1, switching off from 1 to 0.
                m_slidePosition = m_slideTo ? 0.0 : 1.0;
                m_slide.start();
            }
            paintedElementStateChanged(row);
        }
    });
}

// Lets the keys move through the list while the focus stays in the field; eventFilter() passes
// them on.
void AppRowListView::attachSearchField(QWidget* field) {
    m_field = field;
    field->installEventFilter(this);
}

// Looked up in the model each time, and -1 when no row is chosen or its application is not listed.
int AppRowListView::currentRow() const {
    return m_currentKey.isEmpty() ? -1 : m_model->rowOf(m_currentKey);
}

void AppRowListView::setCurrentRow(int row) {
    // Read before the key changes, since both rows need a repaint. A header or a row out of range
    // clears the choice.
    const int previous = currentRow();
    m_currentKey = m_model->isApp(row) ? m_model->entry(row).item.key : QString();
    const int now = currentRow();
    // Also ends the call when a key at the edge of the list asks for the row it is on, so readers
    // are not told twice.
    if (now == previous) {
        return;
    }
    updateRow(previous);
    updateRow(now);
    if (now >= 0) {
        scrollTo(m_model->index(now), EnsureVisible);
    }
    announceCurrent(previous);
}

void AppRowListView::announceCurrent(int previous) {
    // While the focus is entering, focusInEvent() does the telling itself, so doing it here as
    // well would say the row twice.
    if (!QAccessible::isActive() || m_entering) {
        return;
    }
    // The row may have gone since it was current, so its number is checked against the present
    // count.
    if (previous >= 0 && previous < paintedElementCount()) {
        paintedElementStateChanged(previous);
    }
    const int now = currentRow();
    if (now >= 0) {
        // A reader hears the row the keys are on once, as a focused item: told with its state while
        // the list has the keys, and here while they type in the search.
        paintedElementStateChanged(now);
        if (!hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(now);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void AppRowListView::entriesApplied() {
    // The keyboard's row follows its application. Gone from the list (let go of, or closed) while the
    // list has the keys, they go to the row that took its place, or the last one; readers hear the
    // list itself once none is left. Gone otherwise (a search), no row has the keyboard.
    const int lostPosition = std::exchange(m_lostPosition, -1);
    if (!m_currentKey.isEmpty() && m_model->rowOf(m_currentKey) < 0) {
        m_currentKey.clear();
        if (lostPosition >= 0 && hasFocus()) {
            const std::vector<int> rows = appRows();
            if (!rows.empty()) {
                // If the removed row was the last of three, position 2 is cut to 1 and the new
                // last row is taken.
                setCurrentRow(rows[size_t(std::min(lostPosition, int(rows.size()) - 1))]);
            } else {
                tellFocus(QAccessible::queryAccessibleInterface(this));
            }
        }
    }
    // The hovered row is kept as a number, which may now lie past the end.
    if (m_hovered >= m_model->rowCount()) {
        m_hovered = -1;
    }
    viewport()->update();
}

// The row's visible frame in viewport coordinates: the item's area without the gap or insets that
// sizeHint() added. It is empty for a row out of range, so callers can pass the -1 of a failed
// lookup.
QRect AppRowListView::rowRect(int row) const {
    if (row < 0 || row >= m_model->rowCount()) {
        return {};
    }
    const QRect item = visualRect(m_model->index(row));
    if (item.isEmpty()) {
        return {};
    }
    const int top = item.top() + (row == 0 ? m_insets.top : rowGap);
    // The fixed height is used and not the item's, which for the last row includes the bottom
    // inset.
    const int height = m_model->isApp(row) ? appRowHeight() : headerRowHeight();
    // With a viewport of 400, a maxWidth of 360 and a side of 10, the row starts at 10 and is 340
    // wide. A maxWidth of 0 means no limit.
    const int span = m_insets.maxWidth > 0 ? std::min(viewport()->width(), m_insets.maxWidth) : viewport()->width();
    return {m_insets.side, top, std::max(0, span - 2 * m_insets.side), height};
}

QRect AppRowListView::rowRect(const QString& key) const {
    return rowRect(m_model->rowOf(key));
}

QRect AppRowListView::switchRect(int row) const {
    if (m_trailing != Trailing::toggle || !m_model->isApp(row)) {
        return {};
    }
    const QRect frame = rowRect(row);
    if (frame.isEmpty()) {
        return {};
    }
    // QRect's right() is the last pixel inside, hence the + 1. A frame of 320 from 0 puts the
    // switch at 319 + 1 - 9 - 34 = 277, which leaves 9 free at its right. paintApp reserves the
    // same 9 and 34.
    return {frame.right() + 1 - 9 - switchWidth, frame.top() + (frame.height() - switchHeight) / 2, switchWidth,
            switchHeight};
}

double AppRowListView::switchPosition(int row) const {
    if (!m_model->isApp(row)) {
        return 0;
    }
    const AppRowItem& item = m_model->entry(row).item;
    // While a slide runs, the model already holds the new state, so the position comes from the
    // animation for that one row.
    if (item.key == m_slideKey && m_slide.state() == QAbstractAnimation::Running) {
        return m_slidePosition;
    }
    return item.isOn ? 1 : 0;
}

bool AppRowListView::isSwitchHovered(int row) const {
    return row == m_hovered && switchRect(row).contains(m_pointer);
}

// Leaves the headers out. Key moves and m_lostPosition count in places of this list, not in model
// rows.
std::vector<int> AppRowListView::appRows() const {
    std::vector<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->isApp(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

int AppRowListView::appRowAt(const QPoint& at) const {
    const int row = indexAt(at).row();
    // The item under the point also covers the gap above the row and the insets, so the frame is
    // tested as well. Outside any item the row is -1, which isApp() turns down.
    return m_model->isApp(row) && rowRect(row).contains(at) ? row : -1;
}

void AppRowListView::updateRow(int row) {
    if (row >= 0 && row < m_model->rowCount()) {
        viewport()->update(visualRect(m_model->index(row)));
    }
}

void AppRowListView::setHovered(int row) {
    if (row != m_hovered) {
        const int previous = m_hovered;
        m_hovered = row;
        updateRow(previous);
        updateRow(row);
    } else if (m_trailing == Trailing::toggle) {
        updateRow(row); // the pointer may have moved onto or off the switch
    }
}

// The common end of key presses, clicks on a list without switches and presses by assistive tools.
// Headers and a disabled list do nothing.
void AppRowListView::activate(int row) {
    if (!m_model->isApp(row) || !isEnabled()) {
        return;
    }
    if (m_trailing == Trailing::toggle) {
        requestToggle(row);
    } else {
        // The host may close the list on a pick: the key is copied first.
        const QString key = m_model->entry(row).item.key;
        emit picked(key);
    }
}

void AppRowListView::requestToggle(int row) {
    // A copy, because the receiver may call setEntries() at once and change or remove the entry.
    const AppRowItem item = m_model->entry(row).item;
    // Set before the signal, as the model's answer can arrive during it. The state itself is not
    // changed here: without an answer from the host the switch stays as it was.
    m_slideKey = item.key;
    m_slideTo = !item.isOn;
    emit toggleRequested(item.key, !item.isOn);
}

// Returns true when the key is used up. From the search field (inList false), a false result lets
// the field handle the key itself.
bool AppRowListView::handleKey(QKeyEvent* event, bool inList) {
    const int key = event->key();
    // Space types into the search, and Home and End move in its text.
    const bool picks = key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Space && inList);
    const bool moves = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                       ((key == Qt::Key_Home || key == Qt::Key_End) && inList);
    if (!picks && !moves) {
        return false;
    }
    if (!ListKeys::acts(*event)) {
        // A key held with a modifier stays the search field's; in the list it does nothing.
        return inList || (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    const int now = currentRow();
    if (picks) {
        // With no row chosen, Return stays with the field or the scroll area.
        if (now < 0) {
            return false;
        }
        activate(now);
        return true;
    }
    const std::vector<int> rows = appRows();
    const auto at = std::find(rows.begin(), rows.end(), now);
    // With no current row the index is -1, so Down goes to position 0.
    const int index = at == rows.end() ? -1 : int(at - rows.begin());
    const auto moveTo = [&](int position) {
        // An empty list must be kept out: the upper bound would be -1, below the lower one, which
        // std::clamp does not allow.
        if (!rows.empty()) {
            setCurrentRow(rows[size_t(std::clamp(position, 0, int(rows.size()) - 1))]);
        }
    };
    switch (key) {
    case Qt::Key_Down:
        moveTo(index + 1);
        break;
    case Qt::Key_Up:
        // With no current row, Up goes to the first application as well, not to the last.
        moveTo(index < 0 ? 0 : index - 1);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        moveTo(int(rows.size()) - 1);
        break;
    default: { // a page: as many rows as the list shows
        // A viewport 340 high with rows of 34 pages by 10; one lower than a single row still pages
        // by 1.
        const int pageRows = std::max(1, viewport()->height() / appRowHeight());
        // Counts in model rows, unlike the moves above, and is told which are applications so that
        // it does not stop on a header. A negative answer leaves the current row alone.
        const int row = DropdownOptionList::cursorAfter(key, now, m_model->rowCount(), pageRows,
                                                        [this](int r) { return m_model->isApp(r); });
        if (row >= 0) {
            setCurrentRow(row);
        }
        break;
    }
    }
    return true;
}

void AppRowListView::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event, true)) {
        event->accept();
        return;
    }
    // Neither the item view's own cursor keys nor its type-ahead: only scrolling.
    QAbstractScrollArea::keyPressEvent(event);
}

bool AppRowListView::eventFilter(QObject* watched, QEvent* event) {
    // Returning true here keeps the key press from reaching the field.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        return handleKey(static_cast<QKeyEvent*>(event), false);
    }
    return QListView::eventFilter(watched, event);
}

void AppRowListView::focusInEvent(QFocusEvent* event) {
    // Not the item view's own: it would put its cursor on the first row, a header as well.
    QAbstractScrollArea::focusInEvent(event);
    // Tab into the list lands on a row, so that Space there has one to act on.
    if (currentRow() < 0 && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
        const std::vector<int> rows = appRows();
        if (!rows.empty()) {
            // Keeps announceCurrent() quiet while the first row is chosen, since the row is told
            // below.
            m_entering = true;
            setCurrentRow(rows.front());
            m_entering = false;
        }
    }
    tellRowAfterEntry(this, [this] {
        // Looked up when the callback runs, so it names the row that is current at that moment.
        if (const int now = currentRow(); now >= 0) {
            paintedElementStateChanged(now);
        }
    });
    viewport()->update();
}

void AppRowListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (const int now = currentRow(); now >= 0 && QAccessible::isActive()) {
        // An element counts as focused only while the list has the focus, so the row's state
        // changes here although the row does not.
        paintedElementStateChanged(now);
    }
    viewport()->update();
}

void AppRowListView::currentChanged(const QModelIndex&, const QModelIndex&) {
    // The keyboard's row is this list's own (currentRow); the item view's cursor is not used.
}

void AppRowListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The press is only noted; the action waits for the release on the same row.
    m_pressRow = appRowAt(at);
    m_pressOnSwitch = m_pressRow >= 0 && switchRect(m_pressRow).contains(at);
    event->accept();
}

void AppRowListView::mouseMoveEvent(QMouseEvent* event) {
    m_pointer = event->position().toPoint();
    setHovered(appRowAt(m_pointer));
    event->accept();
}

void AppRowListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const int row = appRowAt(at);
    const int pressed = m_pressRow;
    // Cleared before any signal goes out, so a release without a press of its own does nothing.
    m_pressRow = -1;
    event->accept();
    if (row < 0 || row != pressed) {
        return;
    }
    if (m_trailing == Trailing::toggle) {
        // Only the switch takes clicks; the rest of the row is its label.
        if (m_pressOnSwitch && switchRect(row).contains(at)) {
            requestToggle(row);
        }
        return;
    }
    activate(row);
}

void AppRowListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click as a press of its own, so that quick clicks on a switch each count.
    mousePressEvent(event);
}

bool AppRowListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        // A point outside each row, so that no switch counts as hovered once the pointer has left.
        m_pointer = {-1, -1};
        setHovered(-1);
    }
    return QListView::viewportEvent(event);
}

// Headers count too, which makes an element's index the same as its model row.
int AppRowListView::paintedElementCount() const {
    return m_model->rowCount();
}

PaintedElement AppRowListView::paintedElement(int index) const {
    PaintedElement element;
    if (index < 0 || index >= m_model->rowCount()) {
        return element;
    }
    const QRect frame = rowRect(index);
    // rowRect() is in viewport coordinates; the shift makes them the view's own.
    element.rect = frame.translated(viewport()->pos());
    const AppListEntry& entry = m_model->entry(index);
    if (entry.kind == AppListEntry::Kind::header) {
        element.name = entry.title;
        element.role = QAccessible::StaticText;
        // A header is read as plain text and offers no press, selection or focus.
        element.pressable = false;
        return element;
    }
    const AppRowItem& item = entry.item;
    element.name = item.name;
    element.identifier = A11y::settings::appChooserRow(item.key);
    element.role = QAccessible::ListItem;
    element.selectable = true;
    element.selected = item.key == m_currentKey;
    element.focusable = true;
    // Tied to the real focus: while keys come from the search field, the row is selected but not
    // focused, and announceCurrent() sends the focus event instead.
    element.focused = element.selected && hasFocus();
    if (m_trailing == Trailing::toggle) {
        element.checkable = true;
        element.checked = item.isOn;
        element.description = switchName(item.isOn);
    } else if (item.isOn) {
        element.description = markText();
    }
    return element;
}

void AppRowListView::pressPaintedElement(int index) {
    // In a list with switches this asks for the toggle wherever the row is pressed, unlike a mouse
    // click, which has to hit the switch.
    activate(index);
}

} // namespace tessarune
