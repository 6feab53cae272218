/*
 * Draws one row of the item list from values the caller has prepared, and keeps nothing between
 * calls but the shared fonts and the row height. paint works from left to right with a running x:
 * number, icon, then the two text lines in what is left before the trailing box. height() measures
 * with the same fonts and the same gap as paint, so a change to the text block has to be made in
 * both.
 */
#include "Features/Settings/MenuEditor/ItemRow.hpp"

#include "DesignSystem/A11y.hpp"
#include "DesignSystem/Components/RowFill.hpp"
#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Settings/ActionEditors/ActionDescription.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarune {

namespace {

// Built once: a drag repaints rows at every move.
const QFont& itemNumberFont() {
    // Built at the first call, which needs a running QGuiApplication, and kept unchanged for the
    // rest of the process.
    static const QFont font = Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced);
    return font;
}
const QFont& itemTitleFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::rowTitle, QFont::Medium));
    return font;
}
const QFont& itemSubtitleFont() {
    static const QFont font = withEmojiFallback(Typography::font(TextSize::hint));
    return font;
}
const QFont& itemIconFont() {
    static const QFont font = Typography::font(TextSize::sectionTitle);
    return font;
}

// A row never shows more than this many characters; longer texts are cut before eliding, so a
// huge stored title costs no more than a long one.
constexpr qsizetype shownTextLimit = 400;

// `keepEnd`: a text elided in the middle keeps its beginning and its end.
QString oneLine(QString text, bool keepEnd = false) {
    if (text.size() > shownTextLimit) {
        // With keepEnd, a text of 1000 characters becomes its first 200 and last 200. The seam
        // lies in the middle, where eliding in the middle cuts first.
        text = keepEnd ? text.left(shownTextLimit / 2) + text.right(shownTextLimit / 2) : text.left(shownTextLimit);
    }
    // drawText would start a new line at a line feed. Each character is replaced by itself, so a
    // CR LF pair becomes two spaces.
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

} // namespace

QString ItemRow::subtitle(const std::optional<QString>& submenuName, const Action& action, DesktopAppIndex& apps) {
    // A name that is present wins even when it is empty; the app index is consulted only without
    // one.
    if (submenuName) {
        return L("メニュー: ") + *submenuName;
    }
    return ActionDescription::subtitle(action, apps);
}

QColor ItemRow::fill(bool isSelected, bool hovering) { return rowFill(isSelected, hovering); }

int ItemRow::height() {
    static const int shown = [] {
        const double text = QFontMetricsF(itemTitleFont()).height() + 1 + QFontMetricsF(itemSubtitleFont()).height();
        // The taller of text block and icon box counts: line heights of 17 and 14 give 17 + 1 + 14
        // = 32, plus 20 of padding is 52. The result never falls below 40.
        return int(std::ceil(std::max(text, iconBox) + 2 * paddingY));
    }();
    return shown;
}

QString ItemRow::identifier(int64_t order) {
    // The range is checked before the cast, so an order such as 3000000000 keeps its digits
    // instead of being narrowed to another row's number.
    if (order >= std::numeric_limits<int>::min() && order <= std::numeric_limits<int>::max()) {
        return A11y::settings::menuListRow(int(order));
    }
    return A11y::settings::menuList + QStringLiteral(".row.") + QString::number(order);
}

QString ItemRow::shownTitle(const MenuItem& item) { return oneLine(item.displayTitle()); }

QRectF ItemRow::trailingRect(const QRectF& frame) {
    // In a frame 300 wide and 52 high at the origin, the box starts at x = 300 - 11 - 18 = 271 and
    // y = 26 - 9 = 17.
    return {frame.right() - paddingX - trailingBox, frame.center().y() - trailingBox / 2, trailingBox, trailingBox};
}

void ItemRow::paintFocusRing(QPainter& painter, const QRectF& frame) {
    paintBacking(painter, frame.adjusted(1, 1, -1, -1), radius, Qt::transparent,
                 withOpacity(LurelColors::systemAccent(), 0.8), 2);
}

void ItemRow::paint(QPainter& painter, const QRectF& frame, const State& state, const Look& look,
                    const LurelIconRenderer& icons) {
    using LurelColors::textOnLight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's current opacity, so a caller that is already fading the list
    // keeps its fade.
    painter.setOpacity(painter.opacity() * (state.dimmed ? dimmedOpacity : 1.0));
    const bool selected = state.isSelected;
    // An invalid QColor still reports full alpha, so the alpha test alone would paint a plain row
    // black.
    if (look.fill.isValid() && look.fill.alpha() > 0) {
        paintBacking(painter, frame, radius, look.fill);
    }
    if (state.highlighted) {
        paintBacking(painter, frame, radius, Qt::transparent, withOpacity(LurelColors::brass, 0.6), 2);
    }
    if (look.focusRing) {
        paintFocusRing(painter, frame);
    }
    const double midY = frame.center().y();
    double x = frame.left() + paddingX;
    painter.setFont(itemNumberFont());
    painter.setPen(withOpacity(textOnLight, selected ? 0.7 : 0.38));
    painter.drawText(QRectF(x, frame.top(), numberColumn, frame.height()), Qt::AlignCenter, state.number);
    x += numberColumn + spacing;

    IconStyle style;
    style.font = itemIconFont();
    style.foreground = textOnLight;
    icons.paint(painter, QRectF(x, midY - iconBox / 2, iconBox, iconBox), state.item.icon, style);
    x += iconBox + spacing;

    const bool chevron = !look.hovering && state.opensMenu;
    // The trailing room is reserved under the pointer too, though nothing is painted there then.
    // In a frame 300 wide the text starts at 69 and ends at 261 with the room, at 289 without it.
    const bool trailing = look.hovering || chevron;
    const double right = frame.right() - paddingX - (trailing ? trailingBox + spacing : 0);
    const double textWidth = std::max(0.0, right - x);
    const QFontMetricsF titleMetrics(itemTitleFont());
    const QFontMetricsF subMetrics(itemSubtitleFont());
    const double top = midY - (titleMetrics.height() + 1 + subMetrics.height()) / 2;
    painter.setFont(itemTitleFont());
    painter.setPen(textOnLight);
    painter.drawText(QRectF(x, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(shownTitle(state.item), Qt::ElideRight, textWidth));
    painter.setFont(itemSubtitleFont());
    painter.setPen(withOpacity(textOnLight, selected ? 0.72 : 0.45));
    painter.drawText(QRectF(x, top + titleMetrics.height() + 1, textWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subMetrics.elidedText(oneLine(state.subtitle, true), Qt::ElideMiddle, textWidth));

    if (chevron) {
        paintSymbol(painter, trailingRect(frame), QStringLiteral("chevron.right"), 10, withOpacity(textOnLight, 0.35));
    }
    painter.restore();
}

} // namespace tessarune
