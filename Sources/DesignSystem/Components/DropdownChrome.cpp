#include "DesignSystem/Components/DropdownChrome.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarune {

namespace {

constexpr double chevronWidth = 12;
// The parts stand in one line of this height (the symbol frame and the title's line).
constexpr double contentHeight = 16;
const QString chevronSymbol = QStringLiteral("chevron.up.chevron.down");

} // namespace

DropdownChrome::Layout DropdownChrome::layout(const QSizeF& size, bool hasSymbol) {
    Layout result;
    const double top = paddingY;
    const double height = std::max(0.0, size.height() - 2 * paddingY);
    double x = paddingX;
    if (hasSymbol) {
        result.symbol = QRectF(x, top, symbolFrameWidth, height);
        x += symbolFrameWidth + spacing;
    }
    const double chevronLeft = std::max(x, size.width() - paddingX - chevronWidth);
    result.chevron = QRectF(chevronLeft, top, chevronWidth, height);
    const double ruleX = chevronLeft - chevronPadding;
    result.rule = QRectF(ruleX, top + 1, 1, std::max(0.0, height - 2));
    // The title ends at least minimumGap before the chevron's padding.
    const double titleRight = std::max(x, ruleX - minimumGap);
    result.title = QRectF(x, top, titleRight - x, height);
    return result;
}

DropdownChrome::Look DropdownChrome::look(bool isPlaceholder, bool hovering) {
    using namespace LurelColors;
    return Look{
        withOpacity(textOnLight, isPlaceholder ? 0.4 : 0.78),
        withOpacity(textOnLight, isPlaceholder ? 0.45 : 1.0),
        withOpacity(textOnLight, 0.55),
        withOpacity(textOnLight, 0.12),
        hovering ? glassRowHover : glassFieldFill,
        withOpacity(textOnLight, hovering ? 0.26 : 0.18),
    };
}

QFont DropdownChrome::titleFont() {
    return withEmojiFallback(Typography::font(12.5, QFont::Medium));
}
QFont DropdownChrome::symbolFont() {
    return Typography::font(12, QFont::Medium);
}
QFont DropdownChrome::chevronFont() {
    return Typography::font(10, QFont::DemiBold);
}

DropdownChrome::DropdownChrome(QWidget* parent)
    : HoverButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setShape(this, radius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropdownChrome::setSystemImage(std::optional<QString> systemImage) {
    m_systemImage = std::move(systemImage);
    update();
}

void DropdownChrome::setTitle(const QString& title, bool isPlaceholder) {
    m_title = title;
    m_isPlaceholder = isPlaceholder;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QString DropdownChrome::shownTitle() const {
    const Layout parts = layout(QSizeF(size()), m_systemImage.has_value());
    // One line: line breaks in outside text read as spaces.
    QString line = m_title;
    line.replace(u'\n', u' ');
    return QFontMetricsF(titleFont()).elidedText(line, Qt::ElideRight, parts.title.width());
}

QSize DropdownChrome::sizeHint() const {
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    const double width = 2 * paddingX + (m_systemImage ? symbolFrameWidth + spacing : 0) + titleWidth + minimumGap +
                         chevronPadding + chevronWidth;
    return {int(std::ceil(width)), int(contentHeight + 2 * paddingY)};
}

QSize DropdownChrome::minimumSizeHint() const {
    return {int(2 * paddingX + chevronPadding + chevronWidth + minimumGap), int(contentHeight + 2 * paddingY)};
}

void DropdownChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(m_isPlaceholder, hovering());
    const QRectF bounds(rect());
    paintBacking(painter, bounds, radius, colours.fill, colours.stroke);
    const Layout parts = layout(bounds.size(), m_systemImage.has_value());
    if (parts.symbol) {
        paintSymbol(painter, *parts.symbol, *m_systemImage, Typography::pixelSize(symbolFont()), colours.symbol);
    }
    painter.setFont(titleFont());
    painter.setPen(colours.title);
    painter.drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    painter.fillRect(parts.rule, colours.rule);
    paintSymbol(painter, parts.chevron, chevronSymbol, Typography::pixelSize(chevronFont()), colours.chevron);
}

} // namespace tessarune
