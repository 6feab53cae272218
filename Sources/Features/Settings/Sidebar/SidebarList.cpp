/*
 * Paints a list of rows and turns pointer and keyboard input into signals that carry a row's
 * index; acting on them is left to the receiver. The selected row is part of the data handed to
 * setRows, so a click does not move the highlight until new rows arrive. As that also shifts
 * indices, state is carried across by rowKey. A changed hover or selection makes retarget start
 * eases, and a timer repaints while they run, their values being read from one clock at painting
 * time. m_rows, m_looks and m_frames share indices and must be replaced together.
 */
#include "Features/Settings/Sidebar/SidebarList.hpp"

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/ListKeys.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelMotion.hpp"
#include "Features/Settings/Sidebar/SidebarListAccessible.hpp"
#include "Utilities/Localization.hpp"

#include <QAccessible>

#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tessarune {

namespace {
// Given in seconds while the clock counts milliseconds, hence the factor of 1000 at the
// comparisons: 0.12 ends a hover ease 120 ms after its start.
constexpr double hoverSeconds = 0.12;
constexpr double selectSeconds = 0.16;
} // namespace

// Works from the clock alone, so a late or skipped tick changes how smooth the ease looks but not
// when it ends. A hover ease started at 1000 ms has t = 0.5 at 1060 ms; past 1120 ms the clamp
// holds t at 1. An ease with equal ends returns at once, whatever its start time.
double SidebarList::Ease::value(qint64 nowMs, double seconds) const {
    if (from == to) {
        return to;
    }
    const double t = std::clamp(double(nowMs - startMs) / (seconds * 1000.0), 0.0, 1.0);
    return from + (to - from) * TimedCurve::easeOut(seconds).ease(t);
}

SidebarList::SidebarList(SidebarRows::IconPainter appIcon, QWidget* parent)
    : QWidget(parent)
    , m_appIcon(std::move(appIcon)) {
    // setRows casts this widget's accessible interface to SidebarListAccessible, so the type is
    // installed before anything can ask for one.
    SidebarListAccessible::install();
    // Every startMs is a reading of this clock. Restarting it later would put running eases in the
    // future and hold them at their start.
    m_clock.start();
    // About 60 steps a second. The timer is not started here: retarget starts it when something
    // has to move and tick stops it.
    m_animationTick.setInterval(16);
    connect(&m_animationTick, &QTimer::timeout, this, &SidebarList::tick);
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawnByControl(this); // the current row's outline
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The first identity a row has decides: the profile's id, then its pane's identity, then its kind
// and title, as in "2:Title" for a kind of value 2. Rows of the last sort with equal kind and
// title share a key, and setRows then lets the later one win.
QString SidebarList::rowKey(const SidebarRow& row) {
    if (row.profile) {
        return row.profile->id().toString(); // two profiles of one application stay apart
    }
    if (row.target) {
        return row.target->paneIdentity();
    }
    return QString::number(int(row.kind)) + QLatin1Char(':') + row.title;
}

// The looks are computed for the moment of the call, so two calls during an ease differ. An index
// out of range gives a default look.
SidebarRows::RowLook SidebarList::look(int index) const {
    if (index < 0 || index >= static_cast<int>(m_looks.size())) {
        return {};
    }
    const Looks& looks = m_looks[static_cast<size_t>(index)];
    const qint64 now = m_clock.elapsed();
    return {looks.hover.value(now, hoverSeconds), looks.selected.value(now, selectSeconds)};
}

// Aims every row's looks at the present hover and selection. It needs one entry in m_looks for
// each row, which setRows sees to before calling it.
void SidebarList::retarget() {
    const qint64 now = m_clock.elapsed();
    bool moving = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Looks& looks = m_looks[i];
        const SidebarRow& row = m_rows[i];
        const double hoverTarget = static_cast<int>(i) == m_hovered ? 1.0 : 0.0;
        const double selectedTarget = row.selected ? 1.0 : 0.0;
        // An ease already heading for the target is left to run on. Otherwise the new one starts
        // from the value shown now, so a change of direction does not jump: a row at 0.7 when the
        // pointer leaves eases from 0.7 to 0, over the full duration.
        auto aim = [&](Ease& ease, double target, double seconds, bool animated) {
            if (ease.to == target) {
                moving |= ease.from != ease.to && now - ease.startMs < seconds * 1000;
                return;
            }
            // Equal ends make value() return the target at once, which is how the kinds that are
            // not animated switch without a transition.
            ease = animated ? Ease{ease.value(now, seconds), target, now} : Ease{target, target, now};
            moving |= animated;
            update(rowRect(static_cast<int>(i)));
        };
        const bool animated = row.kind == SidebarRow::Kind::profile || row.kind == SidebarRow::Kind::utility;
        aim(looks.hover, hoverTarget, hoverSeconds, animated);
        aim(looks.selected, selectedTarget, selectSeconds, animated);
    }
    // Starting a running QTimer begins its interval again, so quick pointer moves could keep
    // putting off the next tick.
    if (moving && !m_animationTick.isActive()) {
        m_animationTick.start();
    }
}

void SidebarList::tick() {
    const qint64 now = m_clock.elapsed();
    bool moving = false;
    for (size_t i = 0; i < m_looks.size(); ++i) {
        const Looks& looks = m_looks[i];
        const bool hoverMoving = looks.hover.from != looks.hover.to && now - looks.hover.startMs <= hoverSeconds * 1000;
        const bool selectMoving =
            looks.selected.from != looks.selected.to && now - looks.selected.startMs <= selectSeconds * 1000;
        if (hoverMoving || selectMoving) {
            moving = true;
            update(rowRect(static_cast<int>(i)));
        }
    }
    // Rows whose ease has just run out were not repainted above, so one full repaint draws them at
    // their end values. With ticks at 112 and 128 ms, a 120 ms hover ease is last drawn as moving
    // at 112 and settles here at 128.
    if (!moving) {
        m_animationTick.stop();
        update();
    }
}

void SidebarList::setRows(std::vector<SidebarRow> rows) {
    // Looks follow their row, wherever it moves in the new list.
    QHash<QString, Looks> previous;
    // The old keys have to be gathered before m_rows is overwritten below.
    for (size_t i = 0; i < m_rows.size() && i < m_looks.size(); ++i) {
        previous.insert(rowKey(m_rows[i]), m_looks[i]);
    }
    const bool first = m_rows.empty();
    const int wasCurrent = m_current;
    const std::optional<QString> currentKey =
        m_current >= 0 && m_current < static_cast<int>(m_rows.size()) ? std::optional(rowKey(m_rows[size_t(m_current)]))
                                                                       : std::nullopt;
    m_rows = std::move(rows);
    ++m_generation;
    m_current = -1;
    // A press belongs to a row of the old list. Kept, it could pair with a release on whichever
    // row now has that index and count as a click.
    m_pressed = {-1, false};
    for (size_t i = 0; currentKey && i < m_rows.size(); ++i) {
        if (m_rows[i].clickable() && rowKey(m_rows[i]) == *currentKey) {
            m_current = static_cast<int>(i);
        }
    }
    // The keyboard's profile went (deleted): the keys go to the profile that took its place, else
    // to the one before it, else to the selected row.
    const bool keyboardRowGone = currentKey && m_current < 0;
    if (keyboardRowGone) {
        const auto profileAt = [this](int index) {
            return index >= 0 && index < static_cast<int>(m_rows.size()) && m_rows[size_t(index)].deletable();
        };
        // If the profile at index 4 is deleted, the next one moves up to 4 and is taken; if 4 was
        // the last profile, index 3 is. Without a selected clickable row either, find gives -1 and
        // the list has no current row until focus or a key picks one.
        m_current = profileAt(wasCurrent)       ? wasCurrent
                    : profileAt(wasCurrent - 1) ? wasCurrent - 1
                                                : find([](const SidebarRow& row) { return row.selected && row.clickable(); });
        // Otherwise the keys would land on the delete control of the neighbouring profile, and
        // another Return would ask to delete that one too.
        m_onDelete = false;
    }
    m_looks.assign(m_rows.size(), Looks{});
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const auto it = previous.constFind(rowKey(m_rows[i]));
        if (it != previous.constEnd()) {
            // The copy includes the start times, so an ease under way goes on across the
            // replacement instead of starting over.
            m_looks[i] = *it;
        } else if (first || m_rows[i].selected) {
            // A row that comes with the list starts in its look.
            const double selected = m_rows[i].selected ? 1.0 : 0.0;
            // With both ends at the target, retarget finds nothing to do and the row does not fade
            // in its selection.
            m_looks[i].selected = Ease{selected, selected, 0};
        }
    }
    // Must come before rowAt and rowRect are used below: rowAt takes an index found in m_frames
    // and looks it up in m_rows.
    layoutRows();
    // Assistive tools ask again about the rows.
    if (QAccessible::isActive()) {
        if (auto* accessible = static_cast<SidebarListAccessible*>(QAccessible::queryAccessibleInterface(this))) {
            accessible->rowsChanged();
        }
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        // m_current was assigned directly above, bypassing setCurrent, so the new row has to be
        // announced here.
        if (keyboardRowGone && hasFocus()) {
            tellFocus(currentAccessible());
        }
    }
    // The pointer may now be over another row (or none).
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const int hovered = underMouse() ? rowAt(pointer) : -1;
    if (hovered != m_hovered) {
        setHovered(hovered);
    }
    // Needed even when the hovered index is unchanged, because another row may now have that index
    // and the selection may have moved.
    retarget();
    update();
}

// Stacks the rows from the top, with spacing between them but not before the first or after the
// last. With heights of 30 and a spacing of 4, two rows would start at 0 and 34 and m_height would
// be 64.
void SidebarList::layoutRows() {
    m_frames.clear();
    m_frames.reserve(m_rows.size());
    const double width = std::max(1, this->width());
    double y = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i > 0) {
            y += SidebarRows::rowSpacing;
        }
        const double h = SidebarRows::height(m_rows[i], width);
        m_frames.emplace_back(0, y, width, h);
        y += h;
    }
    // True for shrinking as well. The size hints round up to whole pixels, so a change from 64.2
    // to 64.8 leaves them at 65 and needs no new layout of the parent.
    const bool grew = std::ceil(y) != std::ceil(m_height);
    m_height = y;
    if (grew) {
        updateGeometry();
    }
}

QRect SidebarList::rowRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_frames.size())) {
        return {};
    }
    // Rounds outwards, so a repaint of this rectangle also covers the fractional edges of the
    // frame: 10.4 to 40.6 becomes 10 to 41.
    return m_frames[static_cast<size_t>(index)].toAlignedRect();
}

int SidebarList::find(const std::function<bool(const SidebarRow&)>& match) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (match(m_rows[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QSize SidebarList::sizeHint() const {
    return {static_cast<int>(SidebarRows::panelWidth - 2 * SidebarRows::horizontalInset),
            static_cast<int>(std::ceil(m_height))};
}

QSize SidebarList::minimumSizeHint() const {
    // The width may be squeezed to nothing, but the minimum height is that of all the rows.
    return {0, static_cast<int>(std::ceil(m_height))};
}

int SidebarList::heightForWidth(int) const {
    // The answer is for the width last laid out, not for the argument. After a resize, layoutRows
    // measures again and calls updateGeometry if the rounded height changed.
    return static_cast<int>(std::ceil(m_height));
}

// The gaps between rows and rows that are not clickable both give -1, which keeps hover, clicks
// and tooltips off them.
int SidebarList::rowAt(const QPointF& point) const {
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].contains(point)) {
            return m_rows[i].clickable() ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

void SidebarList::setHovered(int index) {
    if (index == m_hovered) {
        return;
    }
    const QRect before = rowRect(m_hovered);
    m_hovered = index;
    update(before);
    update(rowRect(m_hovered));
    retarget();
}

void SidebarList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF dirty = event->rect();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_frames[i].intersects(dirty)) {
            SidebarRows::RowLook shown = look(static_cast<int>(i));
            if (static_cast<int>(i) == m_current && deleteControlFocused()) {
                shown.hover = 1; // the control the keys are on shows as under the pointer, not as an empty ring
            }
            SidebarRows::paint(painter, m_frames[i], m_rows[i], shown, m_appIcon);
        }
    }
    // Drawn after all the rows so that no row paints over the ring.
    if (hasFocus() && m_current >= 0 && m_current < static_cast<int>(m_frames.size())) {
        // The focus ring around the keyboard's row, or around its delete control.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withOpacity(LurelColors::systemAccent(), 0.8), 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF& frame = m_frames[size_t(m_current)];
        if (m_onDelete) {
            const QRectF control = SidebarRows::deleteControl(frame).adjusted(-2, -2, 2, 2);
            painter.drawRoundedRect(control, control.height() / 2, control.height() / 2);
        } else {
            // The 2 px pen is centred on its path, so moving the path in by 1 keeps the whole
            // stroke inside the frame, where the row's repaint rectangle covers it.
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 7, 7);
        }
    }
}

// Callers pass a step of 1 or -1. With 5 rows, End (step 1, edge) turns direction to -1 and starts
// from 5, so row 4 is tried first. Without a current row, Down finds the first clickable row and
// Up the last. The search does not wrap: past either end it gives -1.
int SidebarList::neighbour(int step, bool edge) const {
    const int count = static_cast<int>(m_rows.size());
    // Home looks forward from before the first row, End backward from after the last.
    const int direction = edge ? -step : step;
    int from = m_current;
    if (edge || m_current < 0) {
        from = direction > 0 ? -1 : count;
    }
    for (int i = from + direction; i >= 0 && i < count; i += direction) {
        if (m_rows[size_t(i)].clickable()) {
            return i;
        }
    }
    return -1;
}

void SidebarList::setCurrent(int index) {
    if (index == m_current) {
        return;
    }
    update(rowRect(m_current));
    m_current = index;
    m_onDelete = false;
    update(rowRect(m_current));
    // While focus is coming in, focusInEvent does the telling itself, so m_entering keeps the row
    // from being announced twice.
    if (QAccessible::isActive() && hasFocus() && !m_entering) {
        tellFocus(currentAccessible());
    }
}

QAccessibleInterface* SidebarList::currentAccessible() const {
    const int child = m_current >= 0 ? SidebarListAccessible::childIndex(this, m_current, m_onDelete) : -1;
    // The const_cast is there because Qt's query takes a non-const QObject pointer.
    QAccessibleInterface* list = child >= 0 ? QAccessible::queryAccessibleInterface(const_cast<SidebarList*>(this)) : nullptr;
    return list != nullptr ? list->child(child) : nullptr;
}

void SidebarList::focusInEvent(QFocusEvent* event) {
    // A row remembered from an earlier visit is kept. Otherwise the selected row is taken, or the
    // first clickable one. Entering emits no rowReached, so Tab alone does not change the pane.
    if (m_current < 0) {
        const int selected = find([](const SidebarRow& row) { return row.selected && row.clickable(); });
        m_entering = true;
        setCurrent(selected >= 0 ? selected : neighbour(-1, true));
        m_entering = false;
    }
    update(rowRect(m_current));
    QWidget::focusInEvent(event);
    tellRowAfterEntry(this, [this] { tellFocus(currentAccessible()); });
}

void SidebarList::focusOutEvent(QFocusEvent* event) {
    // m_current stays, so focus returns to the same row, but on the row itself rather than its
    // delete control.
    m_onDelete = false;
    update(rowRect(m_current));
    QWidget::focusOutEvent(event);
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
    // Qt marks keypad keys with a modifier of their own; dropping it lets the keypad's arrows and
    // Enter count as plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const auto moveTo = [this](int index) {
        if (index < 0) {
            return;
        }
        // Home on the first row finds that same row: setCurrent then does nothing, yet rowReached
        // is still emitted for a row with a target.
        setCurrent(index);
        // Moving onto a pane shows it; the add row waits for Return, as it opens a popover.
        if (m_rows[size_t(index)].target) {
            emit rowReached(index);
        }
    };
    const bool plain = modifiers == Qt::NoModifier;
    // A key held down acts once: its repeats are taken and do nothing (they would open the add row's
    // picker again after the picker's own pick closed it).
    const bool acts = ListKeys::acts(*event);
    const bool repeat = plain && !acts;
    const bool onRow = m_current >= 0 && m_current < static_cast<int>(m_rows.size());
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (plain) {
            moveTo(neighbour(event->key() == Qt::Key_Down ? 1 : -1, false));
            // Accepted even when there is no further row, so the key does not go on to a parent
            // widget at the end of the list.
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (plain) {
            moveTo(neighbour(event->key() == Qt::Key_End ? 1 : -1, true));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Tested before the row's own click, as m_current is the same index in both cases. After
        // either signal the rows are not read again, since a receiver may have replaced them.
        if (acts && onRow && m_onDelete) {
            emit deleteClicked(m_current);
            event->accept();
            return;
        }
        if (acts && onRow) {
            emit rowClicked(m_current);
            event->accept();
            return;
        }
        if (repeat) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (repeat) {
            event->accept();
            return;
        }
        if (acts && onRow) {
            if (m_rows[size_t(m_current)].deletable()) {
                emit deleteClicked(m_current);
            }
            // Taken on a row that cannot be deleted too, where it has no effect.
            event->accept();
            return;
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // The Menu key works with any modifiers, F10 with Shift alone; plain F10 goes on to the
        // base class.
        if (onRow && (event->key() == Qt::Key_Menu || modifiers == Qt::ShiftModifier)) {
            openActions(m_current);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool SidebarList::focusNextPrevChild(bool next) {
    const bool deletable = m_current >= 0 && m_current < static_cast<int>(m_rows.size()) && m_rows[size_t(m_current)].deletable();
    // m_onDelete is false on the row and true on the control, so comparing it with `next` picks
    // out the two inner steps: Tab from the row and Shift+Tab from the control. The other two
    // combinations leave the list. Returning true tells Qt that the focus has been dealt with.
    if (hasFocus() && deletable && m_onDelete != next) {
        // Tab steps from a profile's row onto its delete control, Shift+Tab back onto the row.
        m_onDelete = next;
        update(rowRect(m_current));
        if (QAccessible::isActive()) {
            const int child = SidebarListAccessible::childIndex(this, m_current, m_onDelete);
            if (child >= 0) {
                QAccessibleEvent focus(this, QAccessible::Focus);
                focus.setChild(child);
                QAccessible::updateAccessibility(&focus);
            }
        }
        return true;
    }
    m_onDelete = false;
    return QWidget::focusNextPrevChild(next);
}

void SidebarList::openActions(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size()) || !m_rows[size_t(index)].deletable()) {
        return; // only a profile of an application has actions beyond its own click
    }
    // popup() returns at once, so the menu has to outlive this call; it deletes itself when it
    // closes.
    auto* actions = new QMenu(this);
    actions->setAttribute(Qt::WA_DeleteOnClose);
    actions->setObjectName(QStringLiteral("settings.sidebar.actions"));
    QAction* remove = actions->addAction(L("このプロファイルを削除"));
    remove->setObjectName(QStringLiteral("settings.sidebar.deleteProfile"));
    // The key is kept rather than the index. If a row above goes while the menu is open on row 4,
    // the profile is found again at 3 and that index is emitted; if the profile itself has gone,
    // nothing is.
    const QString chosen = rowKey(m_rows[size_t(index)]);
    connect(remove, &QAction::triggered, this, [this, chosen] {
        // The rows may have changed while the menu was open.
        const int now = find([&](const SidebarRow& row) { return rowKey(row) == chosen; });
        if (now >= 0 && m_rows[size_t(now)].deletable()) {
            emit deleteClicked(now);
        }
    });
    actions->popup(mapToGlobal(rowRect(index).bottomLeft()));
}

void SidebarList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

std::pair<int, bool> SidebarList::partAt(const QPointF& point) const {
    const int index = rowAt(point);
    if (index < 0) {
        return {-1, false};
    }
    const SidebarRow& row = m_rows[static_cast<size_t>(index)];
    // Uses the same frame and deleteControl rectangle as the focus ring, so the area that reacts
    // matches the one outlined, apart from the ring's 2 px margin.
    return {index, row.deletable() && SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(point)};
}

void SidebarList::mousePressEvent(QMouseEvent* event) {
    // Pressing another button clears a pending left press, so the left release that follows is not
    // a click.
    m_pressed = event->button() == Qt::LeftButton ? partAt(event->position()) : std::pair{-1, false};
    QWidget::mousePressEvent(event);
}

void SidebarList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A click is a press and a release on the same row and the same part of it.
    const std::pair<int, bool> pressed = std::exchange(m_pressed, {-1, false});
    const std::pair<int, bool> released = partAt(event->position());
    // Pressing on the delete control, (4, true), and releasing on the rest of that row, (4,
    // false), does nothing, which lets the user back out of a deletion.
    if (released.first < 0 || released != pressed) {
        return;
    }
    // Set before the signal, so if the receiver removes this row at once, setRows picks the
    // keyboard's next row from here.
    setCurrent(released.first);
    if (released.second) {
        emit deleteClicked(released.first);
    } else {
        emit rowClicked(released.first);
    }
}

void SidebarList::leaveEvent(QEvent* event) {
    // No move events arrive once the pointer is outside, so the hover has to be cleared here.
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void SidebarList::resizeEvent(QResizeEvent* event) {
    // Row heights are measured for a given width, so the frames have to be rebuilt before the next
    // paint or hit test.
    layoutRows();
    QWidget::resizeEvent(event);
}

bool SidebarList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        if (index >= 0 && m_rows[static_cast<size_t>(index)].deletable() &&
            SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), L("このプロファイルを削除"), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessarune
