/*
 * Measures and draws one option row: a backing, an optional symbol, the title and, on the current
 * choice, a checkmark. It keeps no state; layout() places the parts for a size and an option, and
 * both paint() and shownTitle() take the title's width from it. preferredWidth() adds up the same
 * paddings and widths the other way round, so a change to the placing in one needs the same change
 * in the other.
 */
#include "DesignSystem/Components/DropdownOptionRow.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr double contentHeight = 16;
constexpr double checkmarkWidth = 11;
constexpr double symbolSize = 11.5;
constexpr double checkmarkSize = 10;
const QString checkmarkSymbol = QStringLiteral("checkmark");

// Titles and reasons are drawn on one line, so a line break becomes a space. Measuring and drawing
// both go through here, which keeps their widths equal.
QString oneLine(QString text) {
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

double DropdownOptionRow::rowHeight() {
    // layout() takes the two paddings off again, leaving the parts 16 high in a row of this
    // height.
    return contentHeight + 2 * paddingY;
}

DropdownOptionRow::Layout DropdownOptionRow::layout(const QSizeF& size, const Option& option) {
    Layout result;
    const double top = paddingY;
    const double height = std::max(0.0, size.height() - 2 * paddingY);
    double x = paddingX;
    if (option.systemImage) {
        result.symbol = QRectF(x, top, symbolFrameWidth, height);
        x += symbolFrameWidth + spacing;
    }
    double titleRight = size.width() - paddingX;
    if (option.isSelected) {
        // In a row 100 wide the checkmark starts at 89 less paddingX. In a very narrow one it
        // stops at the end of the symbol's room instead of sliding over it, and the title's width
        // falls to 0.
        const double left = std::max(x, size.width() - paddingX - checkmarkWidth);
        result.checkmark = QRectF(left, top, checkmarkWidth, height);
        titleRight = left - minimumGap;
    }
    result.title = QRectF(x, top, std::max(0.0, titleRight - x), height);
    return result;
}

// Hover wins over selection. An invalid colour means no backing, and paint() tests for that.
QColor DropdownOptionRow::fill(bool isSelected, bool hovering) {
    if (hovering) {
        return LurelColors::glassRowHover;
    }
    return isSelected ? LurelColors::glassSelectionFill : QColor();
}

QFont DropdownOptionRow::titleFont() {
    return withEmojiFallback(Typography::font(12.5, QFont::Medium));
}

QString DropdownOptionRow::shownTitle(const Option& option, double width) {
    // Lays out and elides as paint() does, so the answer is the text drawn in a row of this width.
    const Layout parts = layout(QSizeF(width, rowHeight()), option);
    return QFontMetricsF(titleFont()).elidedText(oneLine(option.title), Qt::ElideRight, parts.title.width());
}

void DropdownOptionRow::paint(QPainter& painter, const QRectF& frame, const Option& option, bool hovering) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QColor backing = fill(option.isSelected, hovering && !option.unavailable); backing.isValid()) {
        paintBacking(painter, frame, radius, backing);
    }
    const Layout parts = layout(frame.size(), option);
    const QPointF origin = frame.topLeft();
    if (option.unavailable) {
        // Set after the backing, so the backing keeps its full strength while the symbol, the
        // texts and the checkmark are faded.
        painter.setOpacity(0.45);
    }
    if (parts.symbol) {
        paintSymbol(painter, parts.symbol->translated(origin), *option.systemImage, symbolSize,
                    withOpacity(LurelColors::textOnLight, 0.7));
    }
    QRectF title = parts.title.translated(origin);
    if (option.unavailable) {
        // The reason at the row's end in small type, where it fits beside the whole title; else the
        // tooltip carries it.
        const QFont reasonFont = Typography::font(10.5);
        const QString reason = oneLine(*option.unavailable);
        const double reasonWidth = QFontMetricsF(reasonFont).horizontalAdvance(reason);
        const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(oneLine(option.title));
        // A title of 80 and a reason of 60 need 140 plus minimumGap. When they fit, the title is
        // drawn uncut and the two, aligned to opposite ends of one rectangle, cannot meet.
        if (titleWidth + minimumGap + reasonWidth <= title.width()) {
            painter.setFont(reasonFont);
            painter.setPen(LurelColors::textOnLight);
            painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, reason);
        }
    }
    painter.setFont(titleFont());
    painter.setPen(LurelColors::textOnLight);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(titleFont()).elidedText(oneLine(option.title), Qt::ElideRight, title.width()));
    if (parts.checkmark) {
        paintSymbol(painter, parts.checkmark->translated(origin), checkmarkSymbol, checkmarkSize,
                    withOpacity(LurelColors::textOnLight, 0.65));
    }
    painter.restore();
}

// The width at which layout() gives the title exactly its own length; anything less cuts it. An
// unavailable option's reason is not counted, so at this width it is left to the tooltip.
double DropdownOptionRow::preferredWidth(const Option& option) {
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(oneLine(option.title));
    return 2 * paddingX + (option.systemImage ? symbolFrameWidth + spacing : 0) + titleWidth +
           (option.isSelected ? minimumGap + checkmarkWidth : 0);
}

} // namespace tessarune
