/*
 * Paints flat buttons entirely from a ButtonLook. The four factories fill in looks, the
 * constructor passes the font and corner radius on to the widget, and sizeHint and paintEvent both
 * work from the same font, symbol side and gap, so the label fits the space that was asked for.
 * The pressed state is read from isDown at paint time and passed to the current... methods, so the
 * button stores nothing but its look.
 */
#include "DesignSystem/Components/StyledButton.hpp"

#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "DesignSystem/LurelIconRenderer.hpp"
#include "DesignSystem/Spacing.hpp"
#include "DesignSystem/Typography.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessarune {

namespace {

// Built on the first call and kept, so repaints reuse one renderer.
const LurelIconRenderer& symbolRenderer() {
    static const LurelIconRenderer renderer;
    return renderer;
}

// Measuring and painting both take the side from here; a different figure in either would push the
// title off centre.
double symbolSide(double size) {
    return LurelIconRenderer::symbolSide(Typography::font(size));
}

void paintSymbolAt(QPainter& painter, const QRectF& frame, const QString& symbol, double size, QFont::Weight weight,
                   const QColor& color) {
    symbolRenderer().paint(painter, frame, LurelIcon::sfSymbol(symbol), IconStyle{std::nullopt, Typography::font(size, weight), color});
}

} // namespace

// The text colour stays the same while pressed; the press shows in the fill, at 85 % opacity, and
// in the shrinking to 0.97.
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

// With no fill to change, a press shows only in the text, whose opacity drops from 0.65 to 0.5.
ButtonLook ButtonLook::ghost() {
    ButtonLook look;
    look.font = Typography::font(TextSize::sectionTitle);
    look.foreground = withOpacity(LurelColors::textOnLight, 0.65);
    look.pressedForeground = withOpacity(LurelColors::textOnLight, 0.5);
    look.cornerRadius = Radius::md; // no fill or border: only its focus ring shows it
    look.padding = QMarginsF(14, 8, 14, 8);
    return look;
}

// The one look of the four with a symbol, so symbolSize and symbolSpacing matter here; the others
// leave symbol empty and reserve no room for it.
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

// The title is kept by the base class and read back through text() when measuring and painting.
// The look is moved into m_look first, so the body must read m_look and not the emptied parameter.
StyledButton::StyledButton(const QString& title, ButtonLook look, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look)) {
    setText(title);
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, m_look.cornerRadius);
    // Calling an empty std::function throws, so a button without an action is left unconnected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

// A look without a fill gives transparent even if it has a pressedFill; a look with a fill but no
// pressedFill keeps its resting fill while pressed.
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

// Text 60 wide with a symbol side of 15, a gap of 6 and 16 of padding on both sides gives 60 + 15
// + 6 + 32 = 113. Rounding up keeps a fractional text width from losing its last part.
QSize StyledButton::sizeHint() const {
    const QFontMetricsF metrics(m_look.font);
    double width = metrics.horizontalAdvance(text());
    double height = metrics.height();
    if (!m_look.symbol.isEmpty()) {
        const double side = symbolSide(m_look.symbolSize);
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
    // Moving the origin to the centre and back makes the button shrink evenly: at 0.97, a button
    // 100 wide is painted from 1.5 to 98.5. The widget's own size, and so its click area, stays as
    // it was.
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
        // A stroke straddles its path, so moving in by half the pen width keeps all of it inside
        // the widget. The radius shrinks by the same half to stay concentric with the fill.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_look.cornerRadius - 0.5,
                                m_look.cornerRadius - 0.5);
    }

    // Symbol and title centred together in the padded area.
    const QColor foreground = currentForeground(pressed);
    const QFontMetricsF metrics(m_look.font);
    const double textWidth = metrics.horizontalAdvance(text());
    const double side = m_look.symbol.isEmpty() ? 0 : symbolSide(m_look.symbolSize);
    const double gap = m_look.symbol.isEmpty() ? 0 : m_look.symbolSpacing;
    // In a button 113 wide with text of 60, a side of 15 and a gap of 6, x is 56.5 - 81 / 2 = 16,
    // which is the left padding again. In a wider button the spare room is split evenly.
    double x = bounds.center().x() - (side + gap + textWidth) / 2;
    if (side > 0) {
        paintSymbolAt(painter, QRectF(x, bounds.center().y() - side / 2, side, side), m_look.symbol,
                                     m_look.symbolSize, QFont::Medium, foreground);
        x += side + gap;
    }
    painter.setFont(m_look.font);
    painter.setPen(foreground);
    // The extra unit of width leaves slack so that rounding doesn't clip the last letter.
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace tessarune
