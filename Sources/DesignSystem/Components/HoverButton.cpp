/*
 * Keeps a hover flag from the enter and leave events and schedules a repaint before passing each
 * event to the base class.
 */
#include "DesignSystem/Components/HoverButton.hpp"

namespace tessarune {

HoverButton::HoverButton(QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
}

void HoverButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tessarune
