#include "DesignSystem/LightPalette.hpp"

#include "DesignSystem/LurelColors.hpp"

namespace tessarune::LightPalette {

QPalette make() {
    const QColor window(239, 239, 239);
    // Qt's two-colour constructor takes the button colour first; the shades of bevels, scroll bar
    // grooves and dialog buttons are worked out from it, so it is the light window colour too.
    QPalette palette(window, window);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::Text, LurelColors::textOnLight);
    palette.setColor(QPalette::ButtonText, LurelColors::textOnLight);
    palette.setColor(QPalette::WindowText, LurelColors::textOnLight);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::PlaceholderText, secondaryLabel);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, LurelColors::textOnLight);
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        palette.setColor(QPalette::Disabled, role, QColor(0, 0, 0, 64));
    }
    return palette;
}

} // namespace tessarune::LightPalette
