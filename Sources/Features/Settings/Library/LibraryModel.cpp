/*
 * Sorts the flat list of saved actions into the named buckets that the pane shows, and builds the
 * orders, menu entries and drag texts that go with them. The functions keep no state and work on
 * the values they are given. groupKey decides which group an action belongs to, and the bucket and
 * group lists start from it. Names are matched by their NFC form, but the spelling met first is
 * the one that is handed on for display.
 */
#include "Features/Settings/Library/LibraryModel.hpp"

#include "Data/Stores/GlobalLibraryEdits.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/OperationNames.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"
#include "Utilities/UuidText.hpp"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tessarune {

namespace LibraryGroups {

// An empty optional means ungrouped, and the functions below test for that rather than for an
// empty string.
std::optional<QString> groupKey(const SavedAction& action) {
    return GlobalLibraryEdits::normGroup(action.group());
}

std::vector<ActionBucketIndexes> actionBucketIndexes(const GlobalLibrary& library) {
    // Each action's bucket, by NFC key in order of first appearance. A group name as written is
    // looked up first, so that only the first action of each spelling is normalised.
    QHash<QString, qsizetype> byName;
    // Both maps hold positions in groups. If "が" is stored once as one character and once as "か"
    // with a combining mark, byName gets two entries and byCanonical one, and they all point to
    // the same bucket.
    QHash<QString, qsizetype> byCanonical;
    std::vector<ActionBucketIndexes> groups;
    ActionBucketIndexes ungrouped;
    for (size_t i = 0; i < library.savedActions.size(); ++i) {
        const auto key = groupKey(library.savedActions[i]);
        if (!key) {
            ungrouped.items.push_back(int(i));
            continue;
        }
        auto named = byName.constFind(*key);
        if (named == byName.constEnd()) {
            const QString canonical = nfc(*key);
            auto it = byCanonical.constFind(canonical);
            if (it == byCanonical.constEnd()) {
                // The size is read before the push_back below, so it is the position the new
                // bucket is about to take. The bucket keeps this first spelling as its name.
                it = byCanonical.insert(canonical, qsizetype(groups.size()));
                groups.push_back(ActionBucketIndexes{*key, {}});
            }
            named = byName.insert(*key, *it);
        }
        groups[size_t(*named)].items.push_back(int(i));
    }

    std::vector<ActionBucketIndexes> buckets;
    buckets.reserve(groups.size() + 1);
    // A bucket is moved out of groups when it is emitted. Without this flag, an order that lists a
    // group twice, or in two spellings, would emit the emptied bucket again.
    std::vector<bool> emitted(groups.size(), false);
    for (const QString& entry : library.actionGroupOrder) {
        // As stored: an entry with blanks at its ends is no key.
        auto it = byName.constFind(entry);
        if (it == byName.constEnd()) {
            it = byCanonical.constFind(nfc(entry));
            // A name in the order that no action uses makes no bucket, so a group is not listed
            // once its last action has left it.
            if (it == byCanonical.constEnd()) {
                continue;
            }
        }
        if (!emitted[size_t(*it)]) {
            emitted[size_t(*it)] = true;
            buckets.push_back(std::move(groups[size_t(*it)]));
        }
    }
    // With groups A, B and C by first appearance and the order C, X, A, the loop above emits C and
    // A, and this one adds B.
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!emitted[i]) {
            buckets.push_back(std::move(groups[i]));
        }
    }
    if (!ungrouped.items.empty()) {
        buckets.push_back(std::move(ungrouped));
    }
    return buckets;
}

std::vector<ActionBucket> actionBuckets(const GlobalLibrary& library) {
    std::vector<ActionBucket> buckets;
    // The temporary vector lives until the loop ends, so its names can be moved out. The actions
    // themselves are copied from the library.
    for (ActionBucketIndexes& indexes : actionBucketIndexes(library)) {
        ActionBucket bucket{std::move(indexes.name), {}};
        bucket.items.reserve(indexes.items.size());
        for (const int i : indexes.items) {
            bucket.items.push_back(library.savedActions[size_t(i)]);
        }
        buckets.push_back(std::move(bucket));
    }
    return buckets;
}

bool hasActionGroups(const GlobalLibrary& library) {
    return std::any_of(library.savedActions.begin(), library.savedActions.end(),
                       [](const SavedAction& action) { return groupKey(action).has_value(); });
}

std::vector<QString> existingActionGroups(const GlobalLibrary& library) {
    QSet<QString> seen;
    std::vector<QString> groups;
    for (const SavedAction& action : library.savedActions) {
        if (const auto key = groupKey(action)) {
            const QString canonical = nfc(*key);
            // The set holds the NFC form and the result the first spelling, so two spellings of a
            // name give one entry.
            if (!seen.contains(canonical)) {
                seen.insert(canonical);
                groups.push_back(*key);
            }
        }
    }
    return groups;
}

std::optional<std::vector<QString>> reorderedGroups(const std::vector<QString>& order, const QString& dragged,
                                                    const QString& target) {
    if (nfcEquals(dragged, target)) {
        return std::nullopt;
    }
    const auto isDragged = [&](const QString& entry) { return nfcEquals(entry, dragged); };
    if (std::none_of(order.begin(), order.end(), isDragged)) {
        return std::nullopt;
    }
    // The copy leaves the caller's order as it was. In A, B, C, dragging C onto A gives C, A, B,
    // and dragging A onto C gives B, A, C.
    std::vector<QString> result = order;
    // Removes the dragged name in each spelling it has, and does so before the target is looked
    // up, because erasing would shift that position. A target missing from the order puts the name
    // at the end.
    std::erase_if(result, isDragged);
    const auto at = std::find_if(result.begin(), result.end(), [&](const QString& entry) { return nfcEquals(entry, target); });
    result.insert(at, dragged);
    return result;
}

std::vector<MenuEntry> moveMenu(const std::vector<QString>& groups, const std::optional<QString>& current) {
    std::vector<MenuEntry> entries;
    entries.reserve(groups.size() + 3);
    for (const QString& group : groups) {
        const bool isCurrent = current && nfcEquals(*current, group);
        entries.push_back({MenuEntry::Kind::group, group, isCurrent ? QStringLiteral("checkmark") : QStringLiteral("folder"), group});
    }
    // Without a current group the checkmark goes here instead of to a group.
    entries.push_back({MenuEntry::Kind::ungrouped, L("未分類"),
                       current ? QStringLiteral("tray") : QStringLiteral("checkmark"), std::nullopt});
    entries.push_back({MenuEntry::Kind::divider, {}, {}, std::nullopt});
    entries.push_back({MenuEntry::Kind::newGroup, L("新しいグループ…"), QStringLiteral("plus"), std::nullopt});
    return entries;
}

} // namespace LibraryGroups

namespace LibraryDnD {

namespace {
const QString actionPrefix = QStringLiteral("tnaction:");
const QString groupPrefix = QStringLiteral("tngroup:");
} // namespace

QString actionPayload(const QUuid& id) {
    return actionPrefix + uuidText(id);
}

QString groupPayload(const QString& name) {
    return groupPrefix + name;
}

Drop parse(const QString& text, bool ungroupedHeader) {
    if (text.startsWith(actionPrefix)) {
        // A prefix followed by something that is not a UUID falls through and ends as an ignored
        // drop.
        if (const auto id = uuidFromText(QStringView(text).mid(actionPrefix.size()))) {
            return Drop{Drop::Kind::action, *id, {}};
        }
    }
    // The name is taken exactly as it follows the prefix, with no trimming, so it matches what
    // groupPayload wrote.
    if (text.startsWith(groupPrefix) && !ungroupedHeader) {
        return Drop{Drop::Kind::group, {}, text.mid(groupPrefix.size())};
    }
    return {};
}

} // namespace LibraryDnD

QString sheetKey(const std::optional<QUuid>& editing) {
    return editing ? uuidText(*editing) : QStringLiteral("new");
}

} // namespace tessarune
