/*
 * Measures and paints a symbol with a label to its right, using the same helpers and spacing for
 * both so that the drawing fits the hinted size. The accessible name doubles as the visible label,
 * so changing it changes the width as well. Hover alters just the ink and the underline.
 */
#include "Features/Settings/ActionEditors/Pickers/ActionLibraryButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Typography.hpp"
#include "Utilities/Localization.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessarune {

namespace {

constexpr double symbolSize = 10;
constexpr double textSize = TextSize::caption;
constexpr double spacing = 4;
const QString traySymbol = QStringLiteral("tray.full");

QFont textFont(bool underline) {
    QFont font = Typography::font(textSize, QFont::Medium);
    font.setUnderline(underline);
    return font;
}

double symbolSide() {
    return LurelIconRenderer::symbolSide(Typography::font(symbolSize, QFont::Medium));
}

} // namespace

ActionLibraryButton::ActionLibraryButton(QWidget* parent)
    : HoverButton(parent) {
    // Tab reaches the button, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, 3);
    setToolTip(L("保存したアクションから流し込む"));
    setAccessibleName(L("ライブラリから選ぶ"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionLibraryButton::sizeHint() const {
    const QFontMetricsF metrics(textFont(false));
    const double width = symbolSide() + spacing + metrics.horizontalAdvance(accessibleName());
    // Rounded up, since rounding down could cut off the label's end: a width of 80.2 becomes 81.
    return {int(std::ceil(width)), int(std::ceil(std::max(metrics.height(), symbolSide())))};
}

void ActionLibraryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = withOpacity(LurelColors::textOnLight, hovering() ? 0.85 : 0.55);
    const double side = symbolSide();
    const QRectF bounds(rect());
    // Centred vertically: with a height of 16 and a side of 12, the symbol starts at y = 2 and the
    // label at x = 12 + 4 = 16.
    paintSymbol(painter, QRectF(0, (bounds.height() - side) / 2, side, side), traySymbol, symbolSize, ink);
    painter.setFont(textFont(hovering()));
    painter.setPen(ink);
    painter.drawText(bounds.adjusted(side + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     accessibleName());
}

} // namespace tessarune
