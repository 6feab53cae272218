/*
 * Holds the flat list of headers and applications and moves it from one state to the next with as
 * few row changes as a single splice allows. sectioned() flattens the sections, setEntries()
 * compares the result with the present rows by identity and signals the difference, and the other
 * methods answer the view from m_entries. m_rows maps each entry's key to its row and is rebuilt
 * before dataChanged and entriesApplied go out, but after the insert and remove signals.
 */
#include "Features/Settings/Choosers/AppRowListModel.hpp"

#include "Utilities/ListSplice.hpp"

namespace tessarune {

AppRowListModel::AppRowListModel(bool checkable, QObject* parent) : QAbstractListModel(parent), m_checkable(checkable) {}

std::vector<AppListEntry> AppRowListModel::sectioned(const std::vector<Section>& sections) {
    std::vector<AppListEntry> entries;
    for (const Section& section : sections) {
        // The pointer is read unchecked, so each section must carry a list, even an empty one.
        if (section.rows->empty()) {
            continue;
        }
        entries.push_back(AppListEntry::header(section.title));
        for (const AppRowItem& item : *section.rows) {
            entries.push_back(AppListEntry::app(item));
        }
    }
    return entries;
}

void AppRowListModel::setEntries(std::vector<AppListEntry> next) {
    const size_t oldSize = m_entries.size();
    const size_t newSize = next.size();
    // Identity, not equality: an application whose name or switch changed is still the same row
    // and is updated in place.
    const auto sameRow = [](const AppListEntry& a, const AppListEntry& b) {
        return a.kind == b.kind && (a.kind == AppListEntry::Kind::header ? a.title == b.title : a.item.key == b.item.key);
    };
    const ListSplice splice = ListSplice::between(
        oldSize, newSize, [&](size_t oldRow, size_t newRow) { return sameRow(m_entries[oldRow], next[newRow]); });
    const size_t head = splice.head;
    const size_t tail = splice.tail;
    // With old rows H, A, B, C and new rows H, A, D, C, a head of 2 and a tail of 1 leave one row
    // to remove and one to insert. The subtraction is unsigned, so head and tail together must not
    // exceed either size.
    const size_t removed = oldSize - head - tail;
    const size_t inserted = newSize - head - tail;

    // The rows kept at both ends take their new content before anything is told, so that whatever
    // reads the model while the middle changes finds it.
    std::vector<int> changed;
    for (size_t i = 0; i < head; ++i) {
        if (!(m_entries[i] == next[i])) {
            m_entries[i] = next[i];
            changed.push_back(int(i));
        }
    }
    for (size_t i = 0; i < tail; ++i) {
        if (!(m_entries[oldSize - 1 - i] == next[newSize - 1 - i])) {
            m_entries[oldSize - 1 - i] = next[newSize - 1 - i];
            // The row is written at its old place but recorded at its new one, because dataChanged
            // goes out after the middle has changed. Going from 5 rows to 7, the last is written
            // at 4 and reported as 6.
            changed.push_back(int(newSize - 1 - i));
        }
    }
    if (removed > 0) {
        // Both ends of the range count: a head of 2 with one row removed gives 2 to 2.
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_entries.erase(m_entries.begin() + qsizetype(head), m_entries.begin() + qsizetype(head + removed));
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        m_entries.insert(m_entries.begin() + qsizetype(head), std::make_move_iterator(next.begin() + qsizetype(head)),
                         std::make_move_iterator(next.begin() + qsizetype(head + inserted)));
        endInsertRows();
    }
    // Skipped when only content changed, since keys and places are then the same. During the row
    // signals above, rowOf() still answers with the old places. If two entries share a key, the
    // later row wins.
    if (removed > 0 || inserted > 0) {
        m_rows.clear();
        m_rows.reserve(qsizetype(m_entries.size()));
        for (size_t i = 0; i < m_entries.size(); ++i) {
            m_rows.insert(m_entries[i].key(), int(i));
        }
    }
    // The tail's rows were recorded from the end backwards, so the numbers are not in ascending
    // order here.
    for (const auto& [first, last] : ListSplice::runs(std::move(changed))) {
        emit dataChanged(index(first), index(last));
    }
    emit entriesApplied();
}

int AppRowListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

Qt::ItemFlags AppRowListModel::flags(const QModelIndex& index) const {
    // A header can be neither selected nor enabled. An invalid index has row -1 and ends here too.
    if (!isApp(index.row())) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant AppRowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AppListEntry& e = entry(index.row());
    const bool app = e.kind == AppListEntry::Kind::app;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return app ? e.item.name : e.title;
    case Qt::ToolTipRole:
        return app ? QVariant(e.item.key) : QVariant();
    // An empty value means no check box at all, which differs from unchecked. OnRole gives the
    // mark in both kinds of list.
    case Qt::CheckStateRole:
        return app && m_checkable ? QVariant(e.item.isOn ? Qt::Checked : Qt::Unchecked) : QVariant();
    case KindRole:
        return int(e.kind);
    case KeyRole:
        return app ? e.item.key : QString();
    case OnRole:
        return app && e.item.isOn;
    default:
        return {};
    }
}

} // namespace tessarune
