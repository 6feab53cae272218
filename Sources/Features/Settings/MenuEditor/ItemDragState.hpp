#pragma once

#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class QMimeData;

namespace tessarune {

// What a drag is over, or where a drop lands, in the item list.
struct ItemDropTarget {
    enum class Kind {
        listRow,    // the row of an item of a list menu
        filledSlot, // the row of a ring slot that holds an item
        emptySlot,  // the row of a free ring slot
        section,    // the rest of the section: header, banner, add and compact rows, gaps
    };
    Kind kind = Kind::section;
    QUuid itemID;     // listRow, filledSlot
    int64_t slot = 0; // filledSlot (the item's order), emptySlot

    static ItemDropTarget listRow(const QUuid& itemID) { return {Kind::listRow, itemID, 0}; }
    static ItemDropTarget filledSlot(const QUuid& itemID, int64_t order) { return {Kind::filledSlot, itemID, order}; }
    static ItemDropTarget emptySlot(int64_t slot) { return {Kind::emptySlot, QUuid(), slot}; }
    static ItemDropTarget section() { return {}; }
};

// The one callback a drop leads to; none means the drop is refused.
struct ItemDropCall {
    struct Reorder {
        std::vector<QUuid> ids;
        bool operator==(const Reorder&) const = default;
    };
    struct InsertMenu {
        QUuid menuID;
        int64_t position;
        bool operator==(const InsertMenu&) const = default;
    };
    struct MoveToSlot {
        QUuid itemID;
        int64_t slot;
        bool operator==(const MoveToSlot&) const = default;
    };
    std::variant<std::monostate, Reorder, InsertMenu, MoveToSlot> call;

    bool accepted() const { return call.index() != 0; }
    bool operator==(const ItemDropCall&) const = default;
};

// The drag state of the item list and what a drop means. Only the first dropped text counts; it is
// an item ("action:" + id) or a menu ("menu:" + id) or nothing. An item that is not shown is
// refused; a menu id is not checked here: the receiving operation decides whether it may be opened.
class ItemDragState {
public:
    std::optional<QUuid> draggingID;        // the item whose row is being dragged
    std::optional<QUuid> dropTargetID;      // the item row or filled slot a drag is over
    std::optional<int64_t> dropTargetSlot;  // the free slot a drag is over
    bool menuDropActive = false;            // a drag is over the section outside rows and slots

    // The texts a drop or drag carries: its plain text when it has one.
    static QStringList textsOf(const QMimeData* data);
    // What a drop of `texts` on `target` calls; `ids` are the shown items' ids in display order.
    static ItemDropCall decide(const ItemDropTarget& target, const QStringList& texts, const std::vector<QUuid>& ids);

    void dragStarted(const QUuid& itemID) { draggingID = itemID; }
    // The drag came back (dropped anywhere or cancelled): no row stays dimmed.
    void dragEnded() { draggingID.reset(); }
    // A drag entered (true) or left (false) the target. A late "left" of the previous row never
    // clears the row the drag has just entered.
    void targeted(const ItemDropTarget& target, bool inside);
    // Resets the target's part of the state, then decides.
    ItemDropCall drop(const ItemDropTarget& target, const QStringList& texts, const std::vector<QUuid>& ids);

    // The insertion marker or slot highlight shows on this item's row (never on the dragged row).
    bool marks(const QUuid& itemID) const { return dropTargetID == itemID && draggingID != itemID; }
};

} // namespace tessarune
