/*
 * Lays controls out from left to right and starts a new line when the next one doesn't fit.
 * arrange does the work in two passes: it first sorts the items into lines, then walks the lines
 * to find their heights and, if asked, to place the items. setGeometry and lineCount both go
 * through it, so counting and placing follow the same breaks. Items that report themselves empty,
 * such as hidden widgets, take neither room nor spacing.
 */
#include "DesignSystem/Components/WrapRow.hpp"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace tessarune {

WrapRow::WrapRow(int spacing, int lineSpacing, Edge edge, QWidget* parent)
    : QLayout(parent)
    , m_lineSpacing(lineSpacing)
    , m_edge(edge) {
    setSpacing(spacing);
    // Without this the style's default margins would apply.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
WrapRow::~WrapRow() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapRow::addItem(QLayoutItem* item) { m_items.append(item); }

// The caller takes over the returned item. Qt walks layouts until it gets null, so an index out of
// range must return that and not assert.
QLayoutItem* WrapRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize WrapRow::sizeHint() const {
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The gap counts only from the second shown item on: widths 30 and 40 with spacing 8 make
        // 78.
        width += hint.width() + (shown++ > 0 ? spacing() : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize WrapRow::minimumSize() const {
    // One control a line, each at its smallest; the height at a given width is heightForWidth's.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
            height = std::max(height, item->minimumSize().height());
        }
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WrapRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapRow::lineCount(int width) const {
    int lines = 0;
    // The height can be 0 because line breaks depend on the width alone.
    arrange(QRect(0, 0, width, 0), false, &lines);
    return lines;
}

int WrapRow::arrange(const QRect& rect, bool apply, int* lineTotal) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int room = std::max(0, area.width());
    struct Placed {
        QLayoutItem* item;
        int width;
        int height;
    };
    std::vector<std::vector<Placed>> lines;
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        // As wide as it asks, never wider than the row, never below its smallest.
        const int width = std::max(std::min(item->sizeHint().width(), room), item->minimumSize().width());
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // With room 100, spacing 8 and widths 40, 40 and 30, the first two use 88; the third would
        // need 126 and opens a new line. An item wider than the room still gets a line, since the
        // first on a line isn't tested.
        if (lines.empty() || (!lines.back().empty() && used + spacing() + width > room)) {
            lines.emplace_back();
            used = width;
        } else {
            used += spacing() + width;
        }
        lines.back().push_back({item, width, height});
    }
    int y = area.top();
    for (const std::vector<Placed>& line : lines) {
        // Starting one spacing below zero cancels the gap that the loop adds before the first
        // item.
        int lineWidth = -spacing();
        int lineHeight = 0;
        for (const Placed& placed : line) {
            lineWidth += spacing() + placed.width;
            lineHeight = std::max(lineHeight, placed.height);
        }
        if (apply) {
            // For an edge other than leading, the line is pushed against the right side; the clamp
            // keeps an overlong line starting at the left.
            int x = m_edge == Edge::leading ? area.left() : area.left() + std::max(0, room - lineWidth);
            for (const Placed& placed : line) {
                // Lower items are centred in their line: a height of 20 in a line of 30 moves down
                // by 5.
                placed.item->setGeometry(QRect(x, y + (lineHeight - placed.height) / 2, placed.width, placed.height));
                x += placed.width + spacing();
            }
        }
        y += lineHeight + m_lineSpacing;
    }
    if (lineTotal) {
        *lineTotal = int(lines.size());
    }
    // y has moved past a line gap after the last line, which is taken off again: two lines of 20
    // with a gap of 6 leave y at 52 and give 46.
    const int height = lines.empty() ? 0 : y - m_lineSpacing - area.top();
    const QMargins margins = contentsMargins();
    return height + margins.top() + margins.bottom();
}

} // namespace tessarune
