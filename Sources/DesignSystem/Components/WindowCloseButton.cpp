/*
 * Paints a round close button and pins it to its parent's top right corner. It is placed on
 * construction and again on a change of parent.
 */
#include "DesignSystem/Components/WindowCloseButton.hpp"

#include "DesignSystem/Components/SymbolPaint.hpp"
#include "DesignSystem/FocusRing.hpp"
#include "DesignSystem/LurelColors.hpp"
#include "Utilities/Localization.hpp"

#include <QEvent>
#include <QPainter>

namespace tessarune {

WindowCloseButton::WindowCloseButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, side / 2.0);
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse test in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(L("閉じる"));
    setToolTip(L("閉じる"));
    connect(this, &QAbstractButton::clicked, this, [this] { window()->close(); });
    place();
}

// Uses the parent's width at the moment of the call, so a host that resizes must call this again.
// A parent 400 wide puts the button at x = 400 - 10 - 22 = 368. Raising it keeps siblings from
// covering it.
void WindowCloseButton::place() {
    if (QWidget* host = parentWidget()) {
        move(host->width() - inset - side, inset);
        raise();
    }
}

bool WindowCloseButton::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        place();
    }
    return QAbstractButton::event(event);
}

void WindowCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double strength = isDown() ? 0.16 : underMouse() ? 0.10 : 0.05;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(LurelColors::textOnLight, strength));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintSymbol(painter, QRectF(rect()), QStringLiteral("xmark"), 10, withOpacity(LurelColors::textOnLight, 0.7));
}

} // namespace tessarune
