/*
 * Flattens a library snapshot into the rows of one section, triggers or actions, with header rows
 * between the actions when there are groups. setLibrary compares the new rows with the current
 * ones and tells the views only about the rows removed, inserted or changed in content. A row
 * holds just an index into the shared snapshot, so rows and snapshot have to be replaced together,
 * in the order setLibrary keeps. Reading goes through trigger() and action(), which resolve that
 * index, while rowOf and headerRow answer from maps that reindex() rebuilds after each update.
 */
#include "Features/Settings/Library/LibraryListModel.hpp"

#include "Features/Settings/ActionEditors/Pickers/LibraryPickers.hpp"
#include "Features/Settings/Library/LibraryModel.hpp"
#include "Utilities/ListSplice.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"
#include "Utilities/UuidText.hpp"

namespace tessarune {

namespace {

// A trigger without a hotkey combo counts as a mouse trigger. The closing true stands where
// actionContent passes valueIsMono.
LibraryRowContent triggerContent(const SavedTrigger& trigger) {
    const bool hotkey = trigger.kind().hotkeyCombo() != nullptr;
    return {hotkey ? QStringLiteral("keyboard") : QStringLiteral("cursorarrow.click"), std::nullopt, trigger.name(),
            hotkey ? L("キーボード") : L("マウス"), trigger.kind().displayLabel(), true};
}

LibraryRowContent actionContent(const SavedAction& action, DesktopAppIndex* apps) {
    const Action& value = action.value();
    return {LibrarySummary::symbol(value), action.icon(), action.name(), LibrarySummary::typeLabel(value),
            LibrarySummary::valueText(value, apps), LibrarySummary::valueIsMono(value)};
}

const QString ungroupedTitle = L("未分類");

// Whether two entries are the same row (their content aside).
bool sameRow(const LibraryListEntry& a, const LibraryListEntry& b) {
    if (a.kind != b.kind) {
        return false;
    }
    // Headers carry no id, so they are matched by group name after Unicode normalization: a
    // composed and a decomposed é name the same header.
    return a.kind == LibraryListEntry::Kind::header ? nfcEquals(a.group, b.group) : a.id == b.id;
}

} // namespace

// The prefixes keep the kinds apart: a group named "u" gives "g:u", the ungrouped header plain
// "u". Names are normalized as in sameRow, so headers that match there also share a key.
QString LibraryListEntry::key() const {
    switch (kind) {
    case Kind::trigger:
        return QStringLiteral("t:") + uuidText(id);
    case Kind::action:
        return QStringLiteral("a:") + uuidText(id);
    case Kind::header:
        // A group of any name stays apart from the ungrouped header.
        return group ? QStringLiteral("g:") + nfc(*group) : QStringLiteral("u");
    }
    return {};
}

LibraryListModel::LibraryListModel(Section section, DesktopAppIndex* apps, QObject* parent)
    : QAbstractListModel(parent), m_section(section), m_apps(apps) {}

// Each entry's index is its place in the library's own vector, not its row; headers have -1. With
// buckets A holding actions 0 and 2 and an unnamed one holding action 1, the rows are header A
// (count 2), action 0, action 2, unnamed header (count 1), action 1.
std::vector<LibraryListEntry> LibraryListModel::entriesOf(const GlobalLibrary& library) const {
    std::vector<LibraryListEntry> entries;
    const auto row = [](LibraryListEntry::Kind kind, const QUuid& id, int index) {
        return LibraryListEntry{kind, id, std::nullopt, 0, index};
    };
    if (m_section == Section::triggers) {
        entries.reserve(library.savedTriggers.size());
        for (size_t i = 0; i < library.savedTriggers.size(); ++i) {
            entries.push_back(row(LibraryListEntry::Kind::trigger, library.savedTriggers[i].id(), int(i)));
        }
        return entries;
    }
    const auto& actions = library.savedActions;
    // Without groups the list stays flat, with no header for ungrouped actions either.
    if (!LibraryGroups::hasActionGroups(library)) {
        entries.reserve(actions.size());
        for (size_t i = 0; i < actions.size(); ++i) {
            entries.push_back(row(LibraryListEntry::Kind::action, actions[i].id(), int(i)));
        }
        return entries;
    }
    const std::vector<ActionBucketIndexes> buckets = LibraryGroups::actionBucketIndexes(library);
    entries.reserve(actions.size() + buckets.size());
    for (const ActionBucketIndexes& bucket : buckets) {
        entries.push_back({LibraryListEntry::Kind::header, {}, bucket.name, int(bucket.items.size()), -1});
        for (const int i : bucket.items) {
            entries.push_back(row(LibraryListEntry::Kind::action, actions[size_t(i)].id(), i));
        }
    }
    return entries;
}

// Expects two entries that sameRow has matched. Each index is read in its own snapshot, since the
// same item may sit at another place in the new one.
bool LibraryListModel::sameContent(const LibraryListEntry& old, const GlobalLibrary& oldLibrary,
                                   const LibraryListEntry& now, const GlobalLibrary& library) const {
    switch (now.kind) {
    case LibraryListEntry::Kind::header:
        // Compares the exact spelling, unlike sameRow: a group name that changes only in its
        // Unicode form keeps its row but is reported as changed.
        return old.count == now.count && old.group == now.group;
    case LibraryListEntry::Kind::trigger: {
        const SavedTrigger& was = oldLibrary.savedTriggers[size_t(old.index)];
        const SavedTrigger& is = library.savedTriggers[size_t(now.index)];
        // Equal addresses mean both snapshots hold the very same object, which saves the full
        // comparison.
        return &was == &is || was == is;
    }
    case LibraryListEntry::Kind::action: {
        const SavedAction& was = oldLibrary.savedActions[size_t(old.index)];
        const SavedAction& is = library.savedActions[size_t(now.index)];
        return &was == &is || was == is;
    }
    }
    return false;
}

// Null when the row is of another kind. The pointer leads into the current snapshot, so it should
// not be kept across setLibrary.
const SavedTrigger* LibraryListModel::trigger(int row) const {
    const LibraryListEntry& e = entry(row);
    return e.kind == LibraryListEntry::Kind::trigger ? &m_library->savedTriggers[size_t(e.index)] : nullptr;
}

const SavedAction* LibraryListModel::action(int row) const {
    const LibraryListEntry& e = entry(row);
    return e.kind == LibraryListEntry::Kind::action ? &m_library->savedActions[size_t(e.index)] : nullptr;
}

void LibraryListModel::setLibrary(const GlobalLibrary& library) {
    // Copies the library once into a snapshot of the model's own; the other overload shares the
    // caller's and must not be given null.
    setLibrary(std::make_shared<const GlobalLibrary>(library));
}

void LibraryListModel::setLibrary(std::shared_ptr<const GlobalLibrary> shared) {
    const GlobalLibrary& library = *shared;
    std::vector<LibraryListEntry> next = entriesOf(library);
    if (m_section == Section::actions) {
        m_groups = LibraryGroups::existingActionGroups(library);
    }
    // What changed between the same keys at both ends is updated in place; the middle that differs
    // is removed and inserted.
    const size_t oldSize = m_entries.size();
    const size_t newSize = next.size();
    // Going from A B C D to A X D keeps a head of 1 and a tail of 1, so 2 rows are removed and 1
    // is inserted.
    const ListSplice splice = ListSplice::between(
        oldSize, newSize, [&](size_t oldRow, size_t newRow) { return sameRow(m_entries[oldRow], next[newRow]); });
    const size_t head = splice.head;
    const size_t tail = splice.tail;
    const size_t removed = oldSize - head - tail;
    const size_t inserted = newSize - head - tail;

    // The rows kept at both ends whose content differs.
    std::vector<int> changed;
    // Compared before anything is altered, because this needs the old entries together with the
    // old snapshot.
    for (size_t i = 0; i < head; ++i) {
        if (!sameContent(m_entries[i], *m_library, next[i], library)) {
            changed.push_back(int(i));
        }
    }
    for (size_t i = 0; i < tail; ++i) {
        if (!sameContent(m_entries[oldSize - 1 - i], *m_library, next[newSize - 1 - i], library)) {
            // Tail rows are counted from the end and noted by their new number, as dataChanged
            // goes out once the new rows are in place. In the example above, D is noted as row 2.
            changed.push_back(int(newSize - 1 - i));
        }
    }

    // The rows point into the snapshot by index. The rows that go are removed while the old snapshot
    // is still the model's, so whatever reads them as they leave (the view measuring the selection it
    // gives up) finds their own entries; then the kept ones take the new snapshot's places before the
    // new rows are told.
    if (removed > 0) {
        // Qt takes the last row inclusively, so an empty range cannot be expressed and is skipped
        // by the check above.
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_entries.erase(m_entries.begin() + qsizetype(head), m_entries.begin() + qsizetype(head + removed));
        endRemoveRows();
    }
    // This may free the old snapshot; nothing below reads it.
    m_library = std::move(shared);
    for (size_t i = 0; i < head; ++i) {
        // Even a row with unchanged content needs its new entry, because its index may have
        // shifted in the new snapshot.
        m_entries[i] = next[i];
    }
    for (size_t i = 0; i < tail; ++i) {
        // At this point only head and tail are left, so the last kept row is head + tail - 1. In
        // the example, row 1 takes the new entry 2.
        m_entries[head + tail - 1 - i] = next[newSize - 1 - i];
    }
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        m_entries.insert(m_entries.begin() + qsizetype(head), next.begin() + qsizetype(head),
                         next.begin() + qsizetype(head + inserted));
        endInsertRows();
    }
    // Done once the rows are final and before dataChanged, so that its receivers can look up rows
    // by id or header.
    reindex();
    for (const auto& [first, last] : ListSplice::runs(std::move(changed))) {
        emit dataChanged(index(first), index(last));
    }
}

void LibraryListModel::reindex() {
    m_rowById.clear();
    m_rowById.reserve(qsizetype(m_entries.size()));
    m_rowByHeader.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Headers all have a null id and would overwrite one another in the id map, so they are
        // filed by key.
        if (m_entries[i].kind == LibraryListEntry::Kind::header) {
            m_rowByHeader.insert(m_entries[i].key(), int(i));
        } else {
            m_rowById.insert(m_entries[i].id, int(i));
        }
    }
}

int LibraryListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

LibraryRowContent LibraryListModel::content(int row) const {
    if (const SavedTrigger* saved = trigger(row)) {
        return triggerContent(*saved);
    }
    if (const SavedAction* saved = action(row)) {
        return actionContent(*saved, m_apps);
    }
    // Reached for headers, which have no row content.
    return {};
}

QString LibraryListModel::spokenText(int row) const {
    const LibraryListEntry& e = entry(row);
    if (e.kind == LibraryListEntry::Kind::header) {
        return L("グループ %1、%2件").arg(e.group.value_or(ungroupedTitle)).arg(e.count);
    }
    const LibraryRowContent shown = content(row);
    return LibrarySummary::spokenEntry(shown.name, shown.typeLabel, shown.value);
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const LibraryListEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (e.kind == LibraryListEntry::Kind::header) {
            return e.group.value_or(ungroupedTitle);
        }
        // Headers have returned above, so a row that is not a trigger is an action.
        return trigger(index.row()) ? trigger(index.row())->name() : action(index.row())->name();
    case Qt::AccessibleTextRole:
        return spokenText(index.row());
    case KindRole:
        return int(e.kind);
    case IdRole:
        return e.id;
    case GroupRole:
        // Action entries carry no group themselves, so it is read from the saved action. An
        // ungrouped action, a trigger and the ungrouped header all give an invalid QVariant.
        if (const SavedAction* saved = action(index.row())) {
            const auto key = LibraryGroups::groupKey(*saved);
            return key ? QVariant(*key) : QVariant();
        }
        return e.group ? QVariant(*e.group) : QVariant();
    case CountRole:
        return e.count;
    default:
        return {};
    }
}

int LibraryListModel::rowOf(const QUuid& id) const {
    // An id that is not in this section gives -1.
    return m_rowById.value(id, -1);
}

int LibraryListModel::headerRow(const std::optional<QString>& group) const {
    // A throwaway header builds the key, so the name is normalized as it was in reindex(); its
    // count and index play no part. An absent group asks for the ungrouped header, and a list
    // without that header gives -1.
    return m_rowByHeader.value(LibraryListEntry{LibraryListEntry::Kind::header, {}, group, 0, -1}.key(), -1);
}

} // namespace tessarune
