/*
 * Lays equal cells out by arithmetic on the index, so no widget exists per cell. Painting, hit
 * testing, tooltips and the accessible elements all go through cellRect, which already subtracts
 * the scroll position. Clicks, key presses and accessible presses end in the same cellClicked
 * signal. setCount must follow a change in the number of cells, because it refreshes the scroll
 * range and keeps the cursor within bounds.
 */
#include "DesignSystem/Components/IconGridView.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/ListEntryAnnouncement.hpp"
#include "DesignSystem/ListKeys.hpp"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

namespace tessarune {

IconGridView::IconGridView(Layout layout, QWidget* parent) : QAbstractScrollArea(parent), m_layout(layout) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    // One scroll step is one row with its gap: 30 + 5 = 35 in the default layout.
    verticalScrollBar()->setSingleStep(qRound(m_layout.cellHeight + m_layout.rowSpacing));
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawnByControl(this);
}

// The scroll range is renewed first, which also pulls a position now past the end back into it.
// With no cells the cursor ends at -1. A focused grid whose cursor was reset gets a new one at
// once, so the keys always have a cell while there are cells.
void IconGridView::setCount(int count, bool resetScroll) {
    m_count = qMax(0, count);
    updateScrollBar();
    if (resetScroll) {
        verticalScrollBar()->setValue(0);
        m_cursor = -1; // other cells: the cursor starts again on the chosen one
    }
    if (m_cursor >= m_count) {
        m_cursor = m_count - 1;
    }
    if (m_cursor < 0 && hasFocus() && m_count > 0) {
        enterCursor();
    }
    viewport()->update();
    paintedElementsChanged();
}

PaintedElement IconGridView::paintedElement(int index) const {
    PaintedElement element;
    const QString tooltip = m_tooltip ? m_tooltip(index) : QString();
    // The tooltip serves once: as the name when there is no name callback, else as the
    // description.
    element.name = m_name ? m_name(index) : tooltip;
    if (m_name) {
        element.description = tooltip;
    }
    // cellRect is in viewport coordinates; the shift turns it into those of the grid widget.
    element.rect = cellRect(index).translated(viewport()->pos()).toAlignedRect();
    element.selectable = static_cast<bool>(m_selected);
    element.selected = m_selected && m_selected(index);
    element.focused = hasFocus() && index == m_cursor;
    element.focusable = (focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    return element;
}

void IconGridView::pressPaintedElement(int index) {
    if (index >= 0 && index < m_count) {
        emit cellClicked(index);
    }
}

// Rounds up, so a short last row counts: 17 cells in 8 columns give (17 + 7) / 8 = 3.
int IconGridView::rows() const {
    return (m_count + m_layout.columns - 1) / m_layout.columns;
}

double IconGridView::columnWidth() const {
    const double available = viewport()->width() - 2 * m_layout.paddingSide;
    // The gaps come off before the division: 315 wide with 8 columns and gaps of 5 gives (315 -
    // 35) / 8 = 35. A viewport too narrow for the gaps yields 0, not a negative width.
    return qMax(0.0, (available - (m_layout.columns - 1) * m_layout.columnSpacing) / m_layout.columns);
}

double IconGridView::contentHeight() const {
    const int rowCount = rows();
    if (rowCount == 0) {
        return 0;
    }
    // There is one gap fewer than rows: 3 default rows take 1 + 90 + 10 + 1 = 102.
    return m_layout.paddingTop + rowCount * m_layout.cellHeight + (rowCount - 1) * m_layout.rowSpacing +
           m_layout.paddingBottom;
}

QRectF IconGridView::cellRect(int index) const {
    const int row = index / m_layout.columns;
    const int column = index % m_layout.columns;
    const double width = columnWidth();
    const double x = m_layout.paddingSide + column * (width + m_layout.columnSpacing);
    const double y = m_layout.paddingTop + row * (m_layout.cellHeight + m_layout.rowSpacing) - verticalScrollBar()->value();
    const double cellWidth = m_layout.cellWidth ? qMin(*m_layout.cellWidth, width) : width;
    // A fixed cell width is capped at the column and centred in it: 25 in a column of 35 leaves 5
    // on each side.
    return {x + (width - cellWidth) / 2, y, cellWidth, m_layout.cellHeight};
}

std::optional<int> IconGridView::cellAt(const QPointF& point) const {
    const double y = point.y() + verticalScrollBar()->value() - m_layout.paddingTop;
    if (y < 0) {
        return std::nullopt;
    }
    const int row = static_cast<int>(std::floor(y / (m_layout.cellHeight + m_layout.rowSpacing)));
    const double width = columnWidth();
    const double x = point.x() - m_layout.paddingSide;
    if (x < 0 || width <= 0) {
        return std::nullopt;
    }
    const int column = static_cast<int>(std::floor(x / (width + m_layout.columnSpacing)));
    // Without this, a point right of the last column would count as a cell of the next row.
    if (column >= m_layout.columns) {
        return std::nullopt;
    }
    const int index = row * m_layout.columns + column;
    // The divisions above count each gap with the cell before it, so the exact rectangle decides
    // whether the point is on the cell.
    if (index >= m_count || !cellRect(index).contains(point)) {
        return std::nullopt;
    }
    return index;
}

// Scrolls by the least amount that shows the cell, and not at all if it is in view. Rounding
// outward keeps a fractional edge from staying cut off.
void IconGridView::scrollToCell(int index) {
    const QRectF rect = cellRect(index);
    if (rect.top() < 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qFloor(rect.top()));
    } else if (rect.bottom() > viewport()->height()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qCeil(rect.bottom() - viewport()->height()));
    }
}

void IconGridView::updateScrollBar() {
    const int overflow = qMax(0, qCeil(contentHeight()) - viewport()->height());
    verticalScrollBar()->setRange(0, overflow);
    verticalScrollBar()->setPageStep(viewport()->height());
}

void IconGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void IconGridView::paintEvent(QPaintEvent*) {
    // Reset before the early return, so an empty grid reports 0 cells and not the previous count.
    m_lastPainted = 0;
    if (!m_paint || m_count == 0) {
        return;
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const double stride = m_layout.cellHeight + m_layout.rowSpacing;
    const double top = verticalScrollBar()->value() - m_layout.paddingTop;
    // Only rows that touch the view are visited: at scroll 100 in a view 200 high, top is 99, so
    // the default stride of 35 gives rows 2 to 8.
    const int firstRow = qMax(0, static_cast<int>(std::floor(top / stride)));
    const int lastRow = qMin(rows() - 1, static_cast<int>(std::floor((top + viewport()->height()) / stride)));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < m_layout.columns; ++column) {
            const int index = row * m_layout.columns + column;
            if (index >= m_count) {
                break;
            }
            m_paint(painter, cellRect(index), index);
            if (index == m_cursor && hasFocus()) {
                paintFocusRing(painter, cellRect(index).adjusted(-1.5, -1.5, 1.5, 1.5), 8);
            }
            ++m_lastPainted;
        }
    }
}

void IconGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<int> index = cellAt(event->position())) {
            emit cellClicked(*index);
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void IconGridView::moveCursor(int index) {
    if (m_count == 0) {
        return;
    }
    index = qBound(0, index, m_count - 1);
    const int previous = m_cursor;
    m_cursor = index;
    scrollToCell(index);
    viewport()->update();
    // While focus is coming in, focusInEvent reports the cell itself, later.
    if (m_entering) {
        return;
    }
    if (previous >= 0 && previous != index && previous < m_count) {
        paintedElementStateChanged(previous);
    }
    paintedElementStateChanged(index);
}

void IconGridView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool presses = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (m_count == 0 || (!presses && !ListKeys::moves(key))) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Accepted before the press rule is asked, so a key press that does not act is still kept from
    // the scroll area's own scrolling.
    event->accept();
    if (!ListKeys::acts(*event)) {
        return;
    }
    const int at = qMax(0, m_cursor);
    const int columns = m_layout.columns;
    const int lastRow = (m_count - 1) / columns;
    // A page is as many rows as the grid shows whole.
    const int pageRows = qMax(1, int((viewport()->height() + m_layout.rowSpacing) / (m_layout.cellHeight + m_layout.rowSpacing)));
    switch (key) {
    case Qt::Key_Left: moveCursor(at - 1); break;
    case Qt::Key_Right: moveCursor(at + 1); break;
    case Qt::Key_Up:
        if (at - columns >= 0) {
            moveCursor(at - columns);
        }
        break;
    case Qt::Key_Down:
        // With 17 cells in 8 columns, Down from 12 finds no cell 20 and goes to 16; from the last
        // row it stays put.
        if (at + columns < m_count) {
            moveCursor(at + columns);
        } else if (at / columns < lastRow) {
            moveCursor(m_count - 1); // the last row is short
        }
        break;
    case Qt::Key_PageUp: moveCursor(qMax(0, at / columns - pageRows) * columns + at % columns); break;
    case Qt::Key_PageDown:
        // Keeps the column where it can: from cell 5 of 17 in 8 columns, a page of 5 rows aims at
        // 2 * 8 + 5 = 21 and is cut to 16.
        moveCursor(qMin(m_count - 1, qMin(lastRow, at / columns + pageRows) * columns + at % columns));
        break;
    case Qt::Key_Home: moveCursor(0); break;
    case Qt::Key_End: moveCursor(m_count - 1); break;
    default: // Return, Enter, Space
        if (m_cursor >= 0 && m_cursor < m_count) {
            emit cellClicked(m_cursor);
        }
        break;
    }
}

void IconGridView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Readers hear the grid, then the cell the keys are on.
    m_entering = true;
    enterCursor();
    m_entering = false;
    tellRowAfterEntry(this, [this] {
        // Checked again because the count may have changed by the time this runs.
        if (m_cursor >= 0 && m_cursor < m_count) {
            paintedElementStateChanged(m_cursor);
        }
    });
}

void IconGridView::enterCursor() {
    if (m_count == 0) {
        return;
    }
    // A cursor from an earlier visit is kept; only an unset one looks for the first chosen cell,
    // falling back to cell 0.
    int start = m_cursor;
    if (start < 0) {
        start = 0;
        if (m_selected) {
            for (int index = 0; index < m_count; ++index) {
                if (m_selected(index)) {
                    start = index;
                    break;
                }
            }
        }
    }
    moveCursor(start);
}

void IconGridView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The ring is painted in the viewport and depends on hasFocus(), so losing focus needs a
    // repaint there.
    viewport()->update();
}

bool IconGridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_tooltip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<int> index = cellAt(help->pos())) {
            // Given the cell's rectangle, Qt hides the tip once the pointer leaves that cell.
            QToolTip::showText(help->globalPos(), m_tooltip(*index), viewport(), cellRect(*index).toRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace tessarune
