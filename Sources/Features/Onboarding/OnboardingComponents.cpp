/*
 * Draws a symbol with a caption in one of two layouts, chosen by the tile's kind. A chip has a
 * constant size and centres its content, while a badge derives its size from the font and the
 * caption. Measuring and painting take the font and the symbol size from the same two helpers, so
 * a change there reaches both.
 */
#include "Features/Onboarding/OnboardingComponents.hpp"

#include "DesignSystem/Glass.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarune {

OnboardingTile::OnboardingTile(Kind kind, QString symbol, QString caption, bool reduceTransparency, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_symbol(std::move(symbol))
    , m_caption(std::move(caption))
    , m_reduceTransparency(reduceTransparency) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor OnboardingTile::backingColor() const {
    return m_reduceTransparency ? LurelColors::glassControlFill : Glass::materialFill(GlassIntensity::thin);
}

QSize OnboardingTile::badgeSize(double symbolSide, double captionWidth, double contentHeight) {
    // Rounded up so that a fractional caption width is not cut: a symbol of 20, a caption of 61.5
    // and a content height of 20 give 121.5 by 38, hence 122 by 38.
    return QSize(static_cast<int>(std::ceil(16 + symbolSide + 8 + captionWidth + 16)),
                 static_cast<int>(std::ceil(9 + contentHeight + 9)));
}

namespace {
QFont tileCaptionFont(OnboardingTile::Kind kind) {
    return kind == OnboardingTile::Kind::featureChip ? Typography::font(TextSize::hint, QFont::Medium)
                                                     : Typography::font(TextSize::field, QFont::Medium);
}
double tileSymbolSize(OnboardingTile::Kind kind) {
    return kind == OnboardingTile::Kind::featureChip ? 18 : 14;
}
} // namespace

QSize OnboardingTile::sizeHint() const {
    if (m_kind == Kind::featureChip) {
        return chipSize;
    }
    const QFontMetricsF metrics(tileCaptionFont(m_kind));
    const double side = OnboardingStyle::symbolSide(tileSymbolSize(m_kind));
    // The taller of symbol and text line sets the height, so neither is cut off.
    return badgeSize(side, metrics.horizontalAdvance(m_caption), std::max(side, metrics.height()));
}

void OnboardingTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double radius = m_kind == Kind::featureChip ? 12 : 10;
    QPainterPath outline;
    outline.addRoundedRect(bounds, radius, radius);
    // Set before the fill, so everything painted afterwards stays inside the rounded outline.
    painter.setClipPath(outline);
    painter.fillPath(outline, backingColor());

    const QFont captionFont = tileCaptionFont(m_kind);
    const QFontMetricsF metrics(captionFont);
    const double symbolSize = tileSymbolSize(m_kind);
    const double side = OnboardingStyle::symbolSide(symbolSize);
    if (m_kind == Kind::featureChip) {
        // Symbol, a gap of 6 and one text line are centred as a block: with a symbol of 24 and a
        // line of 14 the block is 44 high and starts at 13 in a chip 70 high.
        const double total = side + 6 + metrics.height();
        const double top = bounds.center().y() - total / 2;
        OnboardingStyle::paintSymbol(painter, QRectF(bounds.center().x() - side / 2, top, side, side), m_symbol,
                                     symbolSize, QFont::Normal, withOpacity(LurelColors::textOnLight, 0.85));
        painter.setFont(captionFont);
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.65));
        painter.drawText(QRectF(bounds.left(), top + side + 6, bounds.width(), metrics.height()), Qt::AlignCenter,
                         m_caption);
    } else {
        // The offsets 16 and 8 must match the padding and gap in badgeSize(), or the caption no
        // longer fits its room.
        OnboardingStyle::paintSymbol(painter, QRectF(16, bounds.center().y() - side / 2, side, side), m_symbol,
                                     symbolSize, QFont::Normal, LurelColors::textOnLight);
        painter.setFont(captionFont);
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.8));
        painter.drawText(QRectF(16 + side + 8, bounds.top(), bounds.width() - (16 + side + 8), bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    }
    painter.setPen(QPen(withOpacity(LurelColors::itemBorder, 0.4), 1));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width inward, so that the clip does not cut the border; the radius shrinks by
    // the same amount to stay parallel to the outline.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace tessarune
