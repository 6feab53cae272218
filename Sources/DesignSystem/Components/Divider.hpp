#pragma once

#include "DesignSystem/LurelColors.hpp"

#include <QColor>
#include <Qt>

class QFrame;
class QWidget;

namespace tessarune {

// The 1 px line between the Settings columns (vertical) and under a header or above a footer
// (horizontal), in the field stroke colour unless a quieter one is given.
QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent, const QColor& colour = LurelColors::glassFieldStroke);

} // namespace tessarune
