#pragma once

#include <QColor>

namespace tessarune {

// The fill behind a row of a Settings list: the selection over the hover; none (invalid) on a plain
// row.
QColor rowFill(bool isSelected, bool hovering);

} // namespace tessarune
