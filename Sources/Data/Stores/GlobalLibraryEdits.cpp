/*
 * Edits a GlobalLibrary in memory: saved triggers and actions by id, and the list that orders the
 * action groups. A group exists only as a name carried by actions, so a change to the actions or
 * to the order ends in recomputeOrder, which brings actionGroupOrder back in line with the names
 * in use. Names are compared in NFC form, and normGroup decides what counts as a name at all.
 */
#include "Data/Stores/GlobalLibraryEdits.hpp"

#include "Utilities/BlankTrim.hpp"
#include "Utilities/TextNormalization.hpp"

#include <algorithm>

namespace tessarune {

namespace {

// Replacing in place keeps the entry's position, which matters for actions: recomputeOrder appends
// unlisted groups in the order the actions first use them.
template <class Entry>
void upsert(std::vector<Entry>& entries, const Entry& entry) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id() == entry.id(); });
    if (it != entries.end()) {
        *it = entry;
    } else {
        entries.push_back(entry);
    }
}

// Only the action's side is normalized here, because addAction may have stored untrimmed text;
// `group` must already have come through normGroup.
bool inGroup(const SavedAction& action, const QString& group) {
    const auto current = GlobalLibraryEdits::normGroup(action.group());
    return current && nfcEquals(*current, group);
}

} // namespace

std::optional<QString> GlobalLibraryEdits::normGroup(const std::optional<QString>& name) {
    if (!name) {
        return std::nullopt;
    }
    QString trimmed = trimBlanks(*name);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

QSet<QString> GlobalLibraryEdits::liveGroups(const std::vector<SavedAction>& actions) {
    QSet<QString> groups;
    for (const SavedAction& action : actions) {
        if (const auto group = normGroup(action.group())) {
            // Stored as NFC keys, so a composed and a decomposed "é" count as one group; a lookup
            // must use nfc() too.
            groups.insert(nfc(*group));
        }
    }
    return groups;
}

std::vector<QString> GlobalLibraryEdits::recomputeOrder(const std::vector<QString>& order,
                                                        const std::vector<SavedAction>& actions) {
    const QSet<QString> live = liveGroups(actions);
    // Shared by both loops, so a group placed by the first is not appended again by the second.
    QSet<QString> kept;
    std::vector<QString> result;
    // With order B, A, B, C and actions in groups A, D, B, this loop keeps B, A and the next one
    // appends D.
    for (const QString& entry : order) {
        const QString key = nfc(entry);
        if (live.contains(key) && !kept.contains(key)) {
            kept.insert(key);
            result.push_back(entry);
        }
    }
    for (const SavedAction& action : actions) {
        if (const auto group = normGroup(action.group())) {
            const QString key = nfc(*group);
            if (!kept.contains(key)) {
                kept.insert(key);
                result.push_back(*group);
            }
        }
    }
    return result;
}

bool GlobalLibraryEdits::addTrigger(GlobalLibrary& library, const SavedTrigger& trigger) {
    upsert(library.savedTriggers, trigger);
    return true;
}

bool GlobalLibraryEdits::removeTrigger(GlobalLibrary& library, const QUuid& id) {
    std::erase_if(library.savedTriggers, [&](const SavedTrigger& t) { return t.id() == id; });
    return true;
}

bool GlobalLibraryEdits::addAction(GlobalLibrary& library, const SavedAction& action) {
    upsert(library.savedActions, action);
    // Must follow the upsert: a replaced action may have been the last one in its old group, which
    // then leaves the order.
    library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, library.savedActions);
    return true;
}

bool GlobalLibraryEdits::removeAction(GlobalLibrary& library, const QUuid& id) {
    std::erase_if(library.savedActions, [&](const SavedAction& a) { return a.id() == id; });
    library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, library.savedActions);
    return true;
}

bool GlobalLibraryEdits::setActionGroup(GlobalLibrary& library, const QUuid& id, const std::optional<QString>& group) {
    auto& actions = library.savedActions;
    const auto it = std::find_if(actions.begin(), actions.end(), [&](const SavedAction& a) { return a.id() == id; });
    if (it == actions.end()) {
        return false;
    }
    it->setGroup(normGroup(group));
    library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, actions);
    return true;
}

bool GlobalLibraryEdits::renameActionGroup(GlobalLibrary& library, const QString& from, const QString& to) {
    const std::optional<QString> oldName = normGroup(from);
    if (!oldName) {
        return false;
    }
    const std::optional<QString> newName = normGroup(to);
    for (SavedAction& action : library.savedActions) {
        if (inGroup(action, *oldName)) {
            action.setGroup(newName);
        }
    }
    // The entry is renamed before recomputeOrder runs, which would otherwise drop the old name and
    // append the new one. Renaming B to X in A, B, C thus gives A, X, C and not A, C, X.
    std::vector<QString> order = library.actionGroupOrder;
    const auto isOld = [&](const QString& entry) { return nfcEquals(entry, *oldName); };
    // When merging, the target keeps its own place: renaming A to C in A, B, C leaves B, C.
    if (!newName ||
        std::any_of(order.begin(), order.end(), [&](const QString& entry) { return nfcEquals(entry, *newName); })) {
        std::erase_if(order, isOld);
    } else if (const auto it = std::find_if(order.begin(), order.end(), isOld); it != order.end()) {
        *it = *newName;
    }
    library.actionGroupOrder = recomputeOrder(order, library.savedActions);
    return true;
}

bool GlobalLibraryEdits::dissolveActionGroup(GlobalLibrary& library, const QString& name) {
    const std::optional<QString> group = normGroup(name);
    if (!group) {
        return false;
    }
    for (SavedAction& action : library.savedActions) {
        if (inGroup(action, *group)) {
            action.setGroup(std::nullopt);
        }
    }
    // No action carries the name any more, so this also removes it from the order.
    library.actionGroupOrder = recomputeOrder(library.actionGroupOrder, library.savedActions);
    return true;
}

bool GlobalLibraryEdits::setActionGroupOrder(GlobalLibrary& library, const std::vector<QString>& order) {
    // Names that no action uses are dropped and groups the caller left out are appended, so a
    // partial order loses no group.
    library.actionGroupOrder = recomputeOrder(order, library.savedActions);
    return true;
}

} // namespace tessarune
