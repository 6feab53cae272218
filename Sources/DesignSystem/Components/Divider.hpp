#pragma once

#include <Qt>

class QFrame;
class QWidget;

namespace tessarune {

// The 1 px line in the field stroke colour between the Settings columns (vertical) and under a
// column's header (horizontal).
QFrame* makeDivider(Qt::Orientation orientation, QWidget* parent);

} // namespace tessarune
