/*
 * Paints a capsule button by hand and leaves clicks and keys to QAbstractButton. The size hint and
 * the painting work from the same paddings, plus size and title font, so a change to one must be
 * made in both. The enabled state alone picks the pair of colours.
 */
#include "DesignSystem/Components/AddPill.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QPainter>

#include <cmath>

namespace tessarune {

namespace {

constexpr double plusSize = 10;

QFont titleFont() { return Typography::font(11, QFont::Medium); }

} // namespace

AddPill::Look AddPill::look(bool enabled) {
    using namespace LurelColors;
    if (enabled) {
        return {withOpacity(brass, 0.95), withOpacity(brass, 0.14)};
    }
    return {withOpacity(textOnLight, 0.32), withOpacity(glassControlFill, 0.4)};
}

AddPill::AddPill(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::setShape(this, 100); // a capsule: the ring rounds off at half its height
}

QSize AddPill::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // A title 40.3 wide needs 18 + 10 + 5 + 40.3 = 73.3, rounded up to 74 so that its last letter
    // is not cut.
    const double width = 2 * paddingX + plusSize + spacing + metrics.horizontalAdvance(text());
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * paddingY))};
}

void AddPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(isEnabled());
    const QRectF frame(rect());
    paintBacking(painter, frame, frame.height() / 2, colours.fill);
    const QRectF plus(paddingX, 0, plusSize, frame.height());
    paintSymbol(painter, plus, QStringLiteral("plus"), plusSize, colours.content);
    painter.setFont(titleFont());
    painter.setPen(colours.content);
    // Starts at 9 + 10 + 5 = 24 and ends one padding short of the right edge.
    const QRectF title(plus.right() + spacing, 0, frame.width() - plus.right() - spacing - paddingX, frame.height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace tessarune
