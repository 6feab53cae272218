/*
 * Chooses a row's fill by testing selection before hover, so a selected row keeps its colour under
 * the pointer.
 */
#include "DesignSystem/Components/RowFill.hpp"

#include "DesignSystem/LurelColors.hpp"

namespace tessarune {

QColor rowFill(bool isSelected, bool hovering) {
    if (isSelected) {
        return LurelColors::glassSelectionFill;
    }
    return hovering ? LurelColors::glassRowHover : QColor();
}

} // namespace tessarune
