/*
 * Builds a one-pixel line whose fixed width or height stops layouts from stretching its thickness.
 */
#include "DesignSystem/Components/Divider.hpp"

#include <QFrame>

namespace tessarune {

QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent, const QColor& colour) {
    auto* divider = new QFrame(parent);
    if (orientation == Qt::Vertical) {
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedWidth(1);
    } else {
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
    }
    // HexArgb writes the alpha as well, so translucent colours stay translucent.
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour.name(QColor::HexArgb)));
    return divider;
}

} // namespace tessarune
