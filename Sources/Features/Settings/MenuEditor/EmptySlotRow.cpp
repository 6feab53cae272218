/*
 * Paints the row of a free ring slot directly with a painter, without a widget of its own, and
 * supplies its texts, border colour and height. Slots are counted from zero in the code and shown
 * from one. The caller passes hover, drop and focus state into each paint call, so nothing about a
 * row is remembered here.
 */
#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

// Built on the first call and then shared, so that repeated painting doesn't create the font
// again.
const QFont& slotNumberFont() {
    static const QFont font = Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced);
    return font;
}
const QFont& slotWordFont() {
    static const QFont font = Typography::font(TextSize::caption);
    return font;
}
constexpr double plusSize = 10;

} // namespace

QColor EmptySlotRow::borderColour(bool isDropTarget, bool hovering) {
    if (isDropTarget) {
        return withOpacity(LurelColors::brass, 0.7);
    }
    return withOpacity(LurelColors::textOnLight, hovering ? 0.32 : 0.18);
}

QString EmptySlotRow::addText(int64_t slot) { return L("スロット %1 にアクションを追加").arg(slot + 1); }

// The taller of the two fonts sets the content height, and rounding up keeps it from being cut
// off: content of 14.2 with a padding of 6 gives 26.2, so 27. Worked out once and kept for later
// calls.
int EmptySlotRow::height() {
    static const int shown = [] {
        const double content = std::max(QFontMetricsF(slotWordFont()).height(), QFontMetricsF(slotNumberFont()).height());
        return int(std::ceil(content + 2 * paddingY));
    }();
    return shown;
}

void EmptySlotRow::paint(QPainter& painter, const QRectF& frame, int64_t slot, bool hovering, bool isDropTarget,
                         bool focusRing) {
    using LurelColors::textOnLight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintDashedBorder(painter, frame, radius, borderColour(isDropTarget, hovering), 1, 4, 4,
                      hovering ? LurelColors::glassRowHover : QColor());
    if (focusRing) {
        ItemRow::paintFocusRing(painter, frame);
    }
    // x is the left edge of the next part; number, plus and word each start where the previous one
    // ended, plus the spacing.
    double x = frame.left() + paddingX;
    painter.setFont(slotNumberFont());
    painter.setPen(withOpacity(textOnLight, 0.3));
    painter.drawText(QRectF(x, frame.top(), numberColumn, frame.height()), Qt::AlignCenter, QString::number(slot + 1));
    x += numberColumn + spacing;
    const double plusSide = LurelIconRenderer::symbolSide(Typography::font(plusSize));
    paintSymbol(painter, QRectF(x, frame.top(), plusSide, frame.height()), QStringLiteral("plus"), plusSize,
                withOpacity(textOnLight, hovering ? 0.6 : 0.3));
    x += plusSide + spacing;
    painter.setFont(slotWordFont());
    painter.setPen(withOpacity(textOnLight, hovering ? 0.6 : 0.35));
    // In a very narrow frame the remaining width would turn negative, so it stops at zero.
    painter.drawText(QRectF(x, frame.top(), std::max(0.0, frame.right() - paddingX - x), frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, hovering ? L("追加") : L("空き"));
    painter.restore();
}

} // namespace tessarune
