/*
 * Translates drags over the item list into highlight state and drops into a single call for the
 * caller to carry out. targeted() follows the pointer as it enters and leaves targets, while
 * drop() clears the marks and passes on to decide(). decide() reads no drag state, so its answer
 * depends only on the target, the texts and the shown ids.
 */
#include "Features/Settings/MenuEditor/ItemDragState.hpp"

#include "Data/Models/MenuItem.hpp"
#include "Features/Settings/MenuEditor/MenuDragPayload.hpp"

#include <QMimeData>

#include <algorithm>

namespace tessarune {

QStringList ItemDragState::textsOf(const QMimeData* data) {
    if (data == nullptr || !data->hasText()) {
        return {};
    }
    return {data->text()};
}

ItemDropCall ItemDragState::decide(const ItemDropTarget& target, const QStringList& texts,
                                   const std::vector<QUuid>& ids) {
    if (texts.isEmpty()) {
        return {};
    }
    const QString& text = texts.front();
    const auto count = static_cast<int64_t>(ids.size());
    if (const std::optional<QUuid> menuID = MenuDragPayload::parseMenu(text)) {
        switch (target.kind) {
        case ItemDropTarget::Kind::listRow: {
            // In front of the target row: a menu dropped there appears where the marker showed.
            const auto found = std::find(ids.begin(), ids.end(), target.itemID);
            // The index found is the insert position: with ids A, B, C and target B it is 1. A
            // target that is no longer in the list gives the end, here 3, so the menu is appended.
            return {ItemDropCall::InsertMenu{*menuID, found - ids.begin()}};
        }
        case ItemDropTarget::Kind::filledSlot:
        case ItemDropTarget::Kind::emptySlot:
            return {ItemDropCall::InsertMenu{*menuID, target.slot}};
        case ItemDropTarget::Kind::section:
            return {ItemDropCall::InsertMenu{*menuID, count}};
        }
    }
    if (const std::optional<QUuid> itemID = MenuDragPayload::parseAction(text)) {
        // Only a shown item moves: a forged or stale id would select nothing and renumber the rest.
        if (std::find(ids.begin(), ids.end(), *itemID) == ids.end()) {
            return {};
        }
        switch (target.kind) {
        case ItemDropTarget::Kind::listRow:
            return {ItemDropCall::Reorder{MenuItem::reorderedIDs(ids, *itemID, target.itemID)}};
        case ItemDropTarget::Kind::filledSlot:
        case ItemDropTarget::Kind::emptySlot:
            // The slot is passed on even when it is filled; what becomes of the item already there
            // is up to the receiver of the call.
            return {ItemDropCall::MoveToSlot{*itemID, target.slot}};
        case ItemDropTarget::Kind::section:
            return {}; // an item is moved onto a row or a slot, never onto the section
        }
    }
    return {};
}

void ItemDragState::targeted(const ItemDropTarget& target, bool inside) {
    switch (target.kind) {
    case ItemDropTarget::Kind::listRow:
    case ItemDropTarget::Kind::filledSlot:
        if (inside) {
            // Entering row B may be reported before leaving row A. The target is then already B,
            // so the leave of A matches nothing and B keeps its mark.
            dropTargetID = target.itemID;
        } else if (dropTargetID == target.itemID) {
            dropTargetID.reset();
        }
        break;
    case ItemDropTarget::Kind::emptySlot:
        if (inside) {
            dropTargetSlot = target.slot;
        } else if (dropTargetSlot == target.slot) {
            dropTargetSlot.reset();
        }
        break;
    case ItemDropTarget::Kind::section:
        // There is only one section, so the flag can follow the pointer without comparing
        // identities.
        menuDropActive = inside;
        break;
    }
}

ItemDropCall ItemDragState::drop(const ItemDropTarget& target, const QStringList& texts,
                                 const std::vector<QUuid>& ids) {
    // The marks are cleared before the decision, so a refused drop leaves no highlight behind
    // either. A drop on the section leaves draggingID alone; dragEnded() resets that.
    switch (target.kind) {
    case ItemDropTarget::Kind::listRow:
    case ItemDropTarget::Kind::filledSlot:
        draggingID.reset();
        dropTargetID.reset();
        break;
    case ItemDropTarget::Kind::emptySlot:
        draggingID.reset();
        dropTargetSlot.reset();
        break;
    case ItemDropTarget::Kind::section:
        menuDropActive = false;
        break;
    }
    return decide(target, texts, ids);
}

} // namespace tessarune
