#pragma once

#include "Features/Settings/MenuEditor/ItemRow.hpp"

#include <QColor>
#include <QRectF>

#include <cstdint>

class QPainter;

namespace tessarune {

// How a free slot of a ring menu is drawn in the item list: its number, a plus and "空き" ("追加"
// while the pointer is over it) inside a dashed border that turns brass while a drag is over it.
struct EmptySlotRow {
    // Laid out as the item rows are, so that numbers and texts line up down the list.
    static constexpr double paddingX = ItemRow::paddingX;
    static constexpr double paddingY = ItemRow::paddingY;
    static constexpr double spacing = ItemRow::spacing;
    static constexpr double numberColumn = ItemRow::numberColumn;
    static constexpr double radius = ItemRow::radius;

    // The dashed border: brass while a drag is over the slot, darker while hovered.
    static QColor borderColour(bool isDropTarget, bool hovering);
    // What the slot's tooltip and readers say: a click adds an item in it.
    static QString addText(int64_t slot);
    static int height();
    // `focusRing`: the keys are on this slot.
    static void paint(QPainter& painter, const QRectF& frame, int64_t slot, bool hovering, bool isDropTarget,
                      bool focusRing = false);
};

} // namespace tessarune
