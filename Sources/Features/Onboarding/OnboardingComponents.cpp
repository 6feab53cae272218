#include "Features/Onboarding/OnboardingComponents.hpp"

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/Glass.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/Typography.hpp"
#include "Features/Onboarding/OnboardingStyle.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarune {

ButtonLook ButtonLook::primaryGlass() {
    ButtonLook look;
    look.font = Typography::font(TextSize::columnTitle, QFont::DemiBold);
    look.foreground = LurelColors::ringCoreText;
    look.pressedForeground = LurelColors::ringCoreText;
    look.fill = LurelColors::brass;
    look.pressedFill = withOpacity(LurelColors::brass, 0.85);
    look.cornerRadius = 10;
    look.padding = QMarginsF(22, 10, 22, 10);
    look.pressedScale = 0.97;
    return look;
}

ButtonLook ButtonLook::ghost() {
    ButtonLook look;
    look.font = Typography::font(TextSize::sectionTitle);
    look.foreground = withOpacity(LurelColors::textOnLight, 0.65);
    look.pressedForeground = withOpacity(LurelColors::textOnLight, 0.5);
    look.padding = QMarginsF(14, 8, 14, 8);
    return look;
}

ButtonLook ButtonLook::relaunchOutline() {
    ButtonLook look;
    look.font = Typography::font(TextSize::rowTitle, QFont::Medium);
    look.foreground = LurelColors::textOnLight;
    look.pressedForeground = withOpacity(LurelColors::textOnLight, 0.7);
    look.border = withOpacity(LurelColors::textOnLight, 0.3);
    look.cornerRadius = 9;
    look.padding = QMarginsF(16, 8, 16, 8);
    look.symbol = QStringLiteral("arrow.clockwise");
    look.symbolSize = 12.5;
    look.symbolSpacing = 6;
    return look;
}

ButtonLook ButtonLook::grantTint() {
    ButtonLook look;
    look.font = Typography::font(TextSize::label, QFont::Medium);
    look.foreground = LurelColors::textOnAccent;
    look.pressedForeground = LurelColors::textOnAccent;
    look.fill = LurelColors::brass;
    look.pressedFill = LurelColors::accentPressed;
    look.cornerRadius = 6;
    look.padding = QMarginsF(10, 4, 10, 4);
    return look;
}

StyledButton::StyledButton(const QString& title, ButtonLook look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look)) {
    setText(title);
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setDrawnByControl(this);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QColor StyledButton::currentFill(bool pressed) const {
    if (!m_look.fill) {
        return Qt::transparent;
    }
    return pressed && m_look.pressedFill ? *m_look.pressedFill : *m_look.fill;
}

QColor StyledButton::currentForeground(bool pressed) const {
    return pressed ? m_look.pressedForeground : m_look.foreground;
}

double StyledButton::currentScale(bool pressed) const {
    return pressed ? m_look.pressedScale : 1.0;
}

QSize StyledButton::sizeHint() const {
    const QFontMetricsF metrics(m_look.font);
    double width = metrics.horizontalAdvance(text());
    double height = metrics.height();
    if (!m_look.symbol.isEmpty()) {
        const double side = OnboardingStyle::symbolSide(m_look.symbolSize);
        width += side + m_look.symbolSpacing;
        height = std::max(height, side);
    }
    return QSize(static_cast<int>(std::ceil(width + m_look.padding.left() + m_look.padding.right())),
                 static_cast<int>(std::ceil(height + m_look.padding.top() + m_look.padding.bottom())));
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    const QRectF bounds = QRectF(rect());
    const double scale = currentScale(pressed);
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    QPainterPath outline;
    outline.addRoundedRect(bounds, m_look.cornerRadius, m_look.cornerRadius);
    if (m_look.fill) {
        painter.fillPath(outline, currentFill(pressed));
    }
    if (m_look.border) {
        painter.setPen(QPen(*m_look.border, 1));
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_look.cornerRadius - 0.5,
                                m_look.cornerRadius - 0.5);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(LurelColors::textOnLight, 0.35), 1, Qt::DotLine));
        painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), m_look.cornerRadius, m_look.cornerRadius);
    }

    // Symbol and title centred together in the padded area.
    const QColor foreground = currentForeground(pressed);
    const QFontMetricsF metrics(m_look.font);
    const double textWidth = metrics.horizontalAdvance(text());
    const double side = m_look.symbol.isEmpty() ? 0 : OnboardingStyle::symbolSide(m_look.symbolSize);
    const double gap = m_look.symbol.isEmpty() ? 0 : m_look.symbolSpacing;
    double x = bounds.center().x() - (side + gap + textWidth) / 2;
    if (side > 0) {
        OnboardingStyle::paintSymbol(painter, QRectF(x, bounds.center().y() - side / 2, side, side), m_look.symbol,
                                     m_look.symbolSize, QFont::Medium, foreground);
        x += side + gap;
    }
    painter.setFont(m_look.font);
    painter.setPen(foreground);
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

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
    return badgeSize(side, metrics.horizontalAdvance(m_caption), std::max(side, metrics.height()));
}

void OnboardingTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double radius = m_kind == Kind::featureChip ? 12 : 10;
    QPainterPath outline;
    outline.addRoundedRect(bounds, radius, radius);
    painter.setClipPath(outline);
    painter.fillPath(outline, backingColor());

    const QFont captionFont = tileCaptionFont(m_kind);
    const QFontMetricsF metrics(captionFont);
    const double symbolSize = tileSymbolSize(m_kind);
    const double side = OnboardingStyle::symbolSide(symbolSize);
    if (m_kind == Kind::featureChip) {
        const double total = side + 6 + metrics.height();
        const double top = bounds.center().y() - total / 2;
        OnboardingStyle::paintSymbol(painter, QRectF(bounds.center().x() - side / 2, top, side, side), m_symbol,
                                     symbolSize, QFont::Normal, withOpacity(LurelColors::textOnLight, 0.85));
        painter.setFont(captionFont);
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.65));
        painter.drawText(QRectF(bounds.left(), top + side + 6, bounds.width(), metrics.height()), Qt::AlignCenter,
                         m_caption);
    } else {
        OnboardingStyle::paintSymbol(painter, QRectF(16, bounds.center().y() - side / 2, side, side), m_symbol,
                                     symbolSize, QFont::Normal, LurelColors::textOnLight);
        painter.setFont(captionFont);
        painter.setPen(withOpacity(LurelColors::textOnLight, 0.8));
        painter.drawText(QRectF(16 + side + 8, bounds.top(), bounds.width() - (16 + side + 8), bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    }
    painter.setPen(QPen(withOpacity(LurelColors::itemBorder, 0.4), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace tessarune
