#include "Features/Settings/MenuEditor/EmptySlotRow.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QPainter>

#include <cmath>

namespace tessarune {

namespace {

QFont slotNumberFont() { return Typography::font(TextSize::hint, QFont::DemiBold, Typography::Design::monospaced); }
QFont slotWordFont() { return Typography::font(TextSize::caption); }
constexpr double plusSize = 10;

} // namespace

EmptySlotRow::EmptySlotRow(int64_t slot, QWidget* parent)
    : HoverButton(parent)
    , m_slot(slot) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAcceptDrops(true);
    setToolTip(L("スロット %1 にアクションを追加").arg(slot + 1));
    setAccessibleName(toolTip());
}

void EmptySlotRow::setDropTarget(bool isDropTarget) {
    if (isDropTarget != m_isDropTarget) {
        m_isDropTarget = isDropTarget;
        update();
    }
}

QColor EmptySlotRow::borderColour(bool isDropTarget, bool hovering) {
    if (isDropTarget) {
        return withOpacity(LurelColors::brass, 0.7);
    }
    return withOpacity(LurelColors::textOnLight, hovering ? 0.32 : 0.18);
}

QSize EmptySlotRow::sizeHint() const {
    const double content = std::max(QFontMetricsF(slotWordFont()).height(), QFontMetricsF(slotNumberFont()).height());
    return {240, int(std::ceil(content + 2 * paddingY))};
}

void EmptySlotRow::dragEnterEvent(QDragEnterEvent* event) { drops.enter(event); }

void EmptySlotRow::dragLeaveEvent(QDragLeaveEvent*) { drops.leave(); }

void EmptySlotRow::dropEvent(QDropEvent* event) { drops.drop(event); }

void EmptySlotRow::paintEvent(QPaintEvent*) {
    using LurelColors::textOnLight;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const bool hover = hovering();
    paintDashedBorder(painter, frame, radius, borderColour(m_isDropTarget, hover), 1, 4, 4,
                      hover ? LurelColors::glassRowHover : QColor());
    double x = paddingX;
    painter.setFont(slotNumberFont());
    painter.setPen(withOpacity(textOnLight, 0.3));
    painter.drawText(QRectF(x, 0, numberColumn, frame.height()), Qt::AlignCenter, QString::number(m_slot + 1));
    x += numberColumn + spacing;
    const double plusSide = LurelIconRenderer::symbolSide(Typography::font(plusSize));
    paintSymbol(painter, QRectF(x, 0, plusSide, frame.height()), QStringLiteral("plus"), plusSize,
                withOpacity(textOnLight, hover ? 0.6 : 0.3));
    x += plusSide + spacing;
    painter.setFont(slotWordFont());
    painter.setPen(withOpacity(textOnLight, hover ? 0.6 : 0.35));
    painter.drawText(QRectF(x, 0, std::max(0.0, frame.width() - paddingX - x), frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, hover ? L("追加") : L("空き"));
}

} // namespace tessarune
