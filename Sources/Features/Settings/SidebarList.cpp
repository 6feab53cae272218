/*
 * Shows a column of painted rows as one widget and turns pointer events into row signals. The
 * rows, their frames and their looks are parallel lists sharing one index: setRows() replaces rows
 * and looks, layoutRows() the frames, and both must be done before anything is hit-tested or
 * painted. Hover and selection changes go through retarget(), which starts the eases, and tick()
 * repaints until they end. A click only emits the row's index; the selected look changes when new
 * rows arrive.
 */
#include "Features/Settings/SidebarList.hpp"

#include "DesignSystem/LurelMotion.hpp"
#include "Features/Settings/SidebarListAccessible.hpp"

#include <QAccessible>

#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace tessarune {

namespace {
constexpr double hoverSeconds = 0.12;
constexpr double selectSeconds = 0.16;
} // namespace

// Works from the clock, not from a count of ticks, so a late frame still shows the right moment.
// An ease from 0 to 1 over 0.12 s, asked 60 ms after its start, has t = 0.5, which the curve then
// shapes.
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
    SidebarListAccessible::install();
    m_clock.start();
    // About 60 repaints a second, and only while something moves: retarget() starts the timer and
    // tick() stops it.
    m_animationTick.setInterval(16);
    connect(&m_animationTick, &QTimer::timeout, this, &SidebarList::tick);
    // Without tracking, moves would arrive only while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Identifies a row across calls of setRows(), so that its look can follow it. The order matters:
// the profile's id comes first, then the target, and rows with neither fall back on kind and
// title, as in "0:Title" for a header.
QString SidebarList::key(const SidebarRow& row) {
    if (row.profile) {
        return row.profile->id().toString(); // two profiles of one application stay apart
    }
    if (row.target) {
        return row.target->paneIdentity();
    }
    return QString::number(int(row.kind)) + QLatin1Char(':') + row.title;
}

SidebarRows::RowLook SidebarList::look(int index) const {
    if (index < 0 || index >= static_cast<int>(m_looks.size())) {
        return {};
    }
    const Looks& looks = m_looks[static_cast<size_t>(index)];
    const qint64 now = m_clock.elapsed();
    return {looks.hover.value(now, hoverSeconds), looks.selected.value(now, selectSeconds)};
}

// Aims each row's eases at its present state. It indexes m_looks by m_rows, so the two must be
// equally long.
void SidebarList::retarget() {
    const qint64 now = m_clock.elapsed();
    bool moving = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Looks& looks = m_looks[i];
        const SidebarRow& row = m_rows[i];
        const double hoverTarget = static_cast<int>(i) == m_hovered ? 1.0 : 0.0;
        const double selectedTarget = row.selected ? 1.0 : 0.0;
        auto aim = [&](Ease& ease, double target, double seconds, bool animated) {
            if (ease.to == target) {
                // Already heading there: leave the ease alone, as a restart would stretch it, but
                // note whether it still runs.
                moving |= ease.from != ease.to && now - ease.startMs < seconds * 1000;
                return;
            }
            // Starts from the value now on screen. If the pointer leaves when hover has reached
            // 0.6, the ease runs from 0.6 to 0 with no jump. Kinds that don't animate go straight
            // to the target.
            ease = animated ? Ease{ease.value(now, seconds), target, now} : Ease{target, target, now};
            moving |= animated;
            update(rowRect(static_cast<int>(i)));
        };
        const bool animated = row.kind == SidebarRow::Kind::profile || row.kind == SidebarRow::Kind::utility;
        aim(looks.hover, hoverTarget, hoverSeconds, animated);
        aim(looks.selected, selectedTarget, selectSeconds, animated);
    }
    // Starting a running timer again would put off its next tick.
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
    if (!moving) {
        m_animationTick.stop();
        // The last tick that still counted as moving may have painted a value just short of the
        // end, so one more repaint draws the settled looks.
        update();
    }
}

void SidebarList::setRows(std::vector<SidebarRow> rows) {
    // Looks follow their row, wherever it moves in the new list.
    QHash<QString, Looks> previous;
    for (size_t i = 0; i < m_rows.size() && i < m_looks.size(); ++i) {
        previous.insert(key(m_rows[i]), m_looks[i]);
    }
    // Must be read before the new rows are moved in.
    const bool first = m_rows.empty();
    m_rows = std::move(rows);
    m_looks.assign(m_rows.size(), Looks{});
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const auto it = previous.constFind(key(m_rows[i]));
        if (it != previous.constEnd()) {
            m_looks[i] = *it;
        } else if (first || m_rows[i].selected) {
            // A row that comes with the list starts in its look.
            const double selected = m_rows[i].selected ? 1.0 : 0.0;
            // With equal ends the ease is settled whatever its start time, and retarget() finds
            // the target already met, so the row doesn't fade in.
            m_looks[i].selected = Ease{selected, selected, 0};
        }
    }
    // Has to come before the hover check below, since rowAt() reads the new frames.
    layoutRows();
    // Assistive tools ask again for items that stand for the new rows.
    if (QAccessible::isActive()) {
        if (auto* accessible = static_cast<SidebarListAccessible*>(QAccessible::queryAccessibleInterface(this))) {
            accessible->forgetRows();
        }
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    // The pointer may now be over another row (or none).
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // The position alone isn't enough: it can fall inside a row's frame while another widget
    // covers the list.
    const int hovered = underMouse() ? rowAt(pointer) : -1;
    if (hovered != m_hovered) {
        setHovered(hovered);
    }
    // Needed even when the hovered index stays the same, because the new rows may carry another
    // selection.
    retarget();
    update();
}

void SidebarList::layoutRows() {
    m_frames.clear();
    m_frames.reserve(m_rows.size());
    const double width = std::max(1, this->width());
    double y = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Spacing goes between rows only: two rows of 32 with a spacing of 2 start at 0 and 34 and
        // end at 66.
        if (i > 0) {
            y += SidebarRows::rowSpacing;
        }
        const double h = SidebarRows::height(m_rows[i], width);
        m_frames.emplace_back(0, y, width, h);
        y += h;
    }
    // True when the height shrinks as well. Whole pixels are compared because the size hints round
    // up: going from 65.2 to 65.9 leaves them at 66, and the parent layout isn't disturbed.
    const bool grew = std::ceil(y) != std::ceil(m_height);
    m_height = y;
    if (grew) {
        updateGeometry();
    }
}

QRect SidebarList::rowRect(int index) const {
    if (index < 0 || index >= static_cast<int>(m_frames.size())) {
        // An index of -1 gives an empty rectangle, which makes update() do nothing; setHovered()
        // relies on this.
        return {};
    }
    // Rounds outwards, so a repaint covers partly filled edge pixels too.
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
    return {0, static_cast<int>(std::ceil(m_height))};
}

int SidebarList::heightForWidth(int) const {
    // The height last laid out, whatever width is asked about. A new width counts once
    // resizeEvent() has laid the rows out again.
    return static_cast<int>(std::ceil(m_height));
}

int SidebarList::rowAt(const QPointF& point) const {
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (m_frames[i].contains(point)) {
            // Headers, dividers and the gaps between rows all count as no row.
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
        // Rows outside the dirty area are skipped, so an animating row doesn't make the whole
        // column repaint.
        if (m_frames[i].intersects(dirty)) {
            SidebarRows::paint(painter, m_frames[i], m_rows[i], look(static_cast<int>(i)), m_appIcon);
        }
    }
}

void SidebarList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void SidebarList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int index = rowAt(event->position());
    if (index < 0) {
        return;
    }
    const SidebarRow& row = m_rows[static_cast<size_t>(index)];
    // Only a deletable row gives up this square; in other rows a click there is an ordinary row
    // click. The signals come last because a slot that calls setRows() would leave `row` dangling.
    if (row.deletable() && SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(event->position())) {
        emit deleteClicked(index);
    } else {
        emit rowClicked(index);
    }
}

void SidebarList::leaveEvent(QEvent* event) {
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void SidebarList::resizeEvent(QResizeEvent* event) {
    // Frames span the full width and the add row may wrap differently, so every frame is made
    // again.
    layoutRows();
    QWidget::resizeEvent(event);
}

bool SidebarList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = rowAt(help->pos());
        // The delete control is painted, not a widget, so its tooltip has to be found by position.
        if (index >= 0 && m_rows[static_cast<size_t>(index)].deletable() &&
            SidebarRows::deleteControl(m_frames[static_cast<size_t>(index)]).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("このプロファイルを削除"), this);
        } else {
            QToolTip::hideText();
            // An ignored tooltip event is offered to the parent widget, which may have help of its
            // own.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessarune
