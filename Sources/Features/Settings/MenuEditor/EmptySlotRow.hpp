#pragma once

#include "DesignSystem/Components/HoverButton.hpp"
#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Features/Settings/MenuEditor/TextDropTarget.hpp"

#include <cstdint>

namespace tessarune {

// A free slot of a ring menu in the item list: its number, a plus and "空き" ("追加" while the pointer
// is over it) inside a dashed border that turns brass while a drag is over it. A click adds an item
// in the slot; drops go to `drops`.
class EmptySlotRow final : public HoverButton {
    Q_OBJECT
public:
    // Laid out as the item rows are, so that numbers and texts line up down the list.
    static constexpr double paddingX = ItemRow::paddingX;
    static constexpr double paddingY = ItemRow::paddingY;
    static constexpr double spacing = ItemRow::spacing;
    static constexpr double numberColumn = ItemRow::numberColumn;
    static constexpr double radius = ItemRow::radius;

    explicit EmptySlotRow(int64_t slot, QWidget* parent = nullptr);

    int64_t slot() const { return m_slot; }
    bool isDropTarget() const { return m_isDropTarget; }
    void setDropTarget(bool isDropTarget);
    // The dashed border: brass while a drag is over the slot, darker while hovered.
    static QColor borderColour(bool isDropTarget, bool hovering);

    QSize sizeHint() const override;

    TextDropTarget drops;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int64_t m_slot;
    bool m_isDropTarget = false;
};

} // namespace tessarune
