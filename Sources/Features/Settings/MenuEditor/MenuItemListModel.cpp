/*
 * Keeps the item list's rows in step with the menu's items. setContent lays out the new items,
 * gives each row a key and compares the keys with the current ones from both ends, so that what
 * differs can be reported as one move or as a removal and an insertion. Three members belong
 * together: m_layout.rows holds indexes into m_items, and m_keys has one entry for each layout
 * row, in the same order. The lookups by id or slot search the keys, while data and flags read the
 * layout and, through it, the items.
 */
#include "Features/Settings/MenuEditor/MenuItemListModel.hpp"

#include "Features/Settings/MenuEditor/ItemRow.hpp"
#include "Utilities/Localization.hpp"

#include <utility>

namespace tessarune {

namespace {

// No value means that the item opens no menu. An item whose target has no name in `names` still
// gets a value, the fallback text, so OpensMenuRole stays true for it.
std::optional<QString> submenuNameIn(const QHash<QUuid, QString>& names, const MenuItem& item) {
    const auto* open = std::get_if<Action::OpenMenu>(&item.action.payload());
    if (open == nullptr) {
        return std::nullopt;
    }
    return names.value(open->menuID, L("(削除済み)"));
}

} // namespace

MenuItemListModel::MenuItemListModel(DesktopAppIndex& apps, QObject* parent)
    : QAbstractListModel(parent)
    , m_apps(apps) {}

// An id alone can't tell apart items that share it, so a counter per id is added: two items with
// id X get (X, 0) and (X, 1). An empty slot has a null id and is told apart by its slot number,
// while item rows carry slot -1.
std::vector<MenuItemListModel::Key> MenuItemListModel::keysOf(const ItemListLayout& layout,
                                                              const std::vector<MenuItem>& items) const {
    std::vector<Key> keys;
    keys.reserve(layout.rows.size());
    QHash<QUuid, int> occurrences;
    for (const ItemListLayout::Row& row : layout.rows) {
        if (row.kind == Kind::emptySlot) {
            keys.push_back({QUuid(), 0, row.slot});
        } else {
            const QUuid& id = items[row.itemIndex].id();
            keys.push_back({id, occurrences[id]++, -1});
        }
    }
    return keys;
}

void MenuItemListModel::setContent(MenuType type, SharedMenuItems items, const std::optional<QUuid>& selectedItemID,
                                   QHash<QUuid, QString> submenuNames) {
    // Everything the comparison needs from the old state is copied before adopt overwrites it; the
    // old items are saved inside adopt.
    ItemListLayout layout = ItemListLayout::of(type, items);
    std::vector<Key> keys = keysOf(layout, items);
    const std::vector<ItemListLayout::Row> oldRows = m_layout.rows;
    const std::optional<QUuid> oldSelected = m_selectedItemID;
    const QHash<QUuid, QString> oldSubmenus = m_submenuNames;
    const size_t n0 = m_keys.size();
    const size_t n1 = keys.size();
    size_t head = 0;
    while (head < n0 && head < n1 && m_keys[head] == keys[head]) {
        ++head;
    }
    size_t tail = 0;
    // Both bounds leave out the head, so no row is counted at both ends. When a row is appended to
    // A B, the head takes 2, the tail gets 0 and the stretch is [2, 2) before and [2, 3) now.
    while (tail < n0 - head && tail < n1 - head && m_keys[n0 - 1 - tail] == keys[n1 - 1 - tail]) {
        ++tail;
    }
    const size_t oldEnd = n0 - tail; // the changed stretch: [head, oldEnd) before, [head, newEnd) now
    const size_t newEnd = n1 - tail;
    const auto sameKeys = [&](size_t oldFrom, size_t newFrom, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            if (!(m_keys[oldFrom + i] == keys[newFrom + i])) {
                return false;
            }
        }
        return true;
    };
    // One row taken from one end of the stretch to the other is a move.
    const size_t stretch = oldEnd - head;
    const bool sameStretch = stretch >= 2 && stretch == newEnd - head;
    // Going from A B C D to A C D B, the head is 1 and the stretch [1, 4): the old B equals the
    // last new key and C D follow one place earlier, so this is a move. Two rows swapped fit both
    // directions, and the front-to-back reading is taken.
    const bool frontToBack = sameStretch && m_keys[head] == keys[newEnd - 1] && sameKeys(head + 1, head, stretch - 1);
    const bool backToFront =
        sameStretch && !frontToBack && m_keys[oldEnd - 1] == keys[head] && sameKeys(head, head + 1, stretch - 1);

    const bool typeChanged = type != m_type; // every number and drop target reads differently
    SharedMenuItems oldItems;
    // All the state is swapped in one go, because a new layout over old items would index the
    // wrong ones. The old items go to oldItems, which keeps them alive for the comparison of the
    // rows that stayed. It may run only once, as it moves its sources away.
    const auto adopt = [&] {
        oldItems = std::exchange(m_items, std::move(items));
        m_type = type;
        m_layout = std::move(layout);
        m_keys = std::move(keys);
        m_selectedItemID = selectedItemID;
        m_submenuNames = std::move(submenuNames);
    };
    if (frontToBack || backToFront) {
        const int from = int(frontToBack ? head : oldEnd - 1);
        // Qt counts the destination in rows as they are before the move, and the row lands in
        // front of it. Moving B to the end of A B C D is therefore from 1 to 4, not to 3.
        beginMoveRows({}, from, from, {}, int(frontToBack ? oldEnd : head));
        adopt();
        endMoveRows();
    } else {
        // Views may ask for data as soon as endRemoveRows signals, so the layout and the keys
        // shrink together here, and the new snapshot is adopted only in the next step.
        if (oldEnd > head) {
            beginRemoveRows({}, int(head), int(oldEnd - 1));
            // Between the two steps the rows left still point into the old items.
            m_layout.rows.erase(m_layout.rows.begin() + std::ptrdiff_t(head), m_layout.rows.begin() + std::ptrdiff_t(oldEnd));
            m_keys.erase(m_keys.begin() + std::ptrdiff_t(head), m_keys.begin() + std::ptrdiff_t(oldEnd));
            endRemoveRows();
        }
        if (newEnd > head) {
            beginInsertRows({}, int(head), int(newEnd - 1));
            adopt();
            endInsertRows();
        } else {
            // Nothing is inserted, so the row count already matches and the new state needs no
            // begin and end around it.
            adopt();
        }
    }

    // The rows that stayed: only those that look different are repainted.
    const auto oldRowOf = [&](size_t now) -> std::optional<size_t> {
        if (now < head) {
            return now;
        }
        if (now >= newEnd) {
            // In the tail, rows keep their distance from the end. With 5 old and 7 new rows, new
            // row 6 was old row 4; the subtraction may wrap below zero, and adding n0 brings it
            // back.
            return now - n1 + n0;
        }
        if (frontToBack) {
            return now == newEnd - 1 ? head : now + 1;
        }
        if (backToFront) {
            return now == head ? oldEnd - 1 : now - 1;
        }
        return std::nullopt; // inserted
    };
    int changedFrom = -1;
    // Joins neighbouring changed rows into one signal. `end` is the first row after the run; an
    // unchanged or inserted row closes it.
    const auto flush = [&](int end) {
        if (changedFrom >= 0) {
            emit dataChanged(index(changedFrom), index(end - 1));
            changedFrom = -1;
        }
    };
    for (size_t now = 0; now < n1; ++now) {
        const std::optional<size_t> old = oldRowOf(now);
        bool changed = false;
        if (old) {
            const ItemListLayout::Row& before = oldRows[*old];
            const ItemListLayout::Row& after = m_layout.rows[now];
            if (typeChanged || before.kind != after.kind) {
                changed = true;
            } else if (after.kind != Kind::emptySlot) {
                const MenuItem& was = oldItems[before.itemIndex];
                const MenuItem& is = m_items[after.itemIndex];
                // The address test spares the full comparison when both snapshots share the same
                // item. The selection and the submenu's name are compared apart, since both can
                // change while the item stays equal.
                changed = !(&was == &is || was == is) || (oldSelected == was.id()) != (m_selectedItemID == is.id()) ||
                          submenuNameIn(oldSubmenus, was) != submenuNameIn(m_submenuNames, is);
            }
        }
        if (!changed) {
            flush(int(now));
        } else if (changedFrom < 0) {
            changedFrom = int(now);
        }
    }
    flush(int(n1));
}

void MenuItemListModel::setSelectedItemID(const std::optional<QUuid>& itemID) {
    if (itemID == m_selectedItemID) {
        return;
    }
    const std::optional<QUuid> previous = std::exchange(m_selectedItemID, itemID);
    // The row losing the selection and the one gaining it are both repainted, including every row
    // that shares the id.
    for (const std::optional<QUuid>& id : {previous, itemID}) {
        if (!id) {
            continue;
        }
        for (size_t row = 0; row < m_layout.rows.size(); ++row) {
            if (m_keys[row].slot < 0 && m_keys[row].id == *id) {
                emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
            }
        }
    }
}

// The pointer leads into the current snapshot, so a caller that lets setContent run must copy what
// it needs first.
const MenuItem* MenuItemListModel::item(int row) const {
    if (row < 0 || row >= int(m_layout.rows.size()) || m_layout.rows[size_t(row)].kind == Kind::emptySlot) {
        return nullptr;
    }
    return &m_items[m_layout.rows[size_t(row)].itemIndex];
}

int MenuItemListModel::rowOf(const QUuid& itemID) const {
    for (size_t row = 0; row < m_keys.size(); ++row) {
        // Empty slots carry a null id; the slot test keeps a search for a null id from finding
        // them.
        if (m_keys[row].slot < 0 && m_keys[row].id == itemID) {
            return int(row);
        }
    }
    return -1;
}

int MenuItemListModel::rowOfSlot(int64_t slot) const {
    for (size_t row = 0; row < m_keys.size(); ++row) {
        // Item rows hold slot -1, so without the second test a search for -1 would return the
        // first of them.
        if (m_keys[row].slot == slot && slot >= 0) {
            return int(row);
        }
    }
    return -1;
}

std::optional<QString> MenuItemListModel::submenuName(const MenuItem& item) const {
    return submenuNameIn(m_submenuNames, item);
}

bool MenuItemListModel::isSelected(int row) const {
    const MenuItem* shown = item(row);
    return shown != nullptr && m_selectedItemID == shown->id();
}

int MenuItemListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: Qt asks for the children of a row too, and a row has none.
    return parent.isValid() ? 0 : int(m_layout.rows.size());
}

QString MenuItemListModel::spokenTitle(const MenuItem& item) {
    QString title = item.displayTitle();
    title.replace(u'\n', u' ');
    title.replace(u'\r', u' ');
    return title;
}

QVariant MenuItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const ItemListLayout::Row& entry = m_layout.rows[size_t(row)];
    const MenuItem* shown = item(row);
    switch (role) {
    case KindRole:
        return int(entry.kind);
    case ItemIDRole:
        return shown != nullptr ? QVariant(shown->id()) : QVariant();
    case SlotRole:
        // Only empty slots give a valid value here, and the section's rowClicked relies on that to
        // tell them apart.
        return shown == nullptr ? QVariant(qint64(entry.slot)) : QVariant();
    case NumberRole:
        // Slots count from zero and are shown from one: slot 3 reads "4".
        return shown != nullptr ? ItemListLayout::numberText(m_type, shown->order) : QString::number(entry.slot + 1);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (shown == nullptr) {
            return L("スロット %1 にアクションを追加").arg(entry.slot + 1);
        }
        return spokenTitle(*shown);
    }
    case SubtitleRole:
    case Qt::AccessibleDescriptionRole:
        return shown != nullptr ? ItemRow::subtitle(submenuName(*shown), shown->action, m_apps) : QVariant();
    case OpensMenuRole:
        return shown != nullptr && submenuName(*shown).has_value();
    case SelectedRole:
        return isSelected(row);
    default:
        return {};
    }
}

Qt::ItemFlags MenuItemListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return Qt::NoItemFlags;
    }
    switch (kind(index.row())) {
    case Kind::item:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    case Kind::looseItem: // names no slot to drop onto
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    case Kind::emptySlot:
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    }
    return Qt::NoItemFlags;
}

} // namespace tessarune
