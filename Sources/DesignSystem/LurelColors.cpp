/*
 * Works out the colours that depend on the application palette. Nothing is stored, so a palette
 * change shows at the next call.
 */
#include "DesignSystem/LurelColors.hpp"

#include <QGuiApplication>
#include <QPalette>

namespace tessarune {

QColor withOpacity(QColor color, double opacity) {
    // Opacity is multiplied, not replaced: a half-transparent secondary colour at 0.06 ends near
    // 0.03.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

namespace LurelColors {

QColor systemAccent() {
    // The Active group is named outright, so the colour stays the same in a window that is not
    // active.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Secondary label text: the placeholder-text role of the palette.
QColor systemSecondary() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::PlaceholderText);
}

QColor selectionFill() { return withOpacity(systemAccent(), 0.15); }
QColor selectionStroke() { return withOpacity(systemAccent(), 0.6); }
QColor selectionLine() { return withOpacity(systemAccent(), 0.4); }
QColor surfaceSubtle() { return withOpacity(systemSecondary(), 0.06); }
QColor strokeSubtle() { return withOpacity(systemSecondary(), 0.15); }
QColor strokeHover() { return withOpacity(systemSecondary(), 0.3); }
QColor logInfo() { return systemSecondary(); }

QLinearGradient settingsBackdropGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0.0, darkCanvas);
    gradient.setColorAt(1.0, darkCanvas);
    return gradient;
}

} // namespace LurelColors
} // namespace tessarune
