#pragma once

#include "Data/Models/GlobalLibrary.hpp"
#include "Features/Settings/ActionEditors/LibrarySummary.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

class DesktopAppIndex;

// One group of saved actions as the library pane lists it; the ungrouped bucket has no name.
struct ActionBucket {
    std::optional<QString> name;
    std::vector<SavedAction> items;
};

// The same, as the positions of its actions in the library's saved actions.
struct ActionBucketIndexes {
    std::optional<QString> name;
    std::vector<int> items;
};

// The grouping rules of the library pane. Group keys are the names trimmed of space separators and
// tabs (not line breaks); keys compare in NFC, case-sensitively.
namespace LibraryGroups {

// The action's group key; absent when it has no group.
std::optional<QString> groupKey(const SavedAction& action);
// The groups in the user's order, then groups missing from it by first appearance, ungrouped last.
std::vector<ActionBucket> actionBuckets(const GlobalLibrary& library);
std::vector<ActionBucketIndexes> actionBucketIndexes(const GlobalLibrary& library);
bool hasActionGroups(const GlobalLibrary& library);
// The distinct keys in order of first appearance.
std::vector<QString> existingActionGroups(const GlobalLibrary& library);
// The group order with `dragged` moved before `target`; absent when nothing is to be written.
std::optional<std::vector<QString>> reorderedGroups(const std::vector<QString>& order, const QString& dragged,
                                                    const QString& target);

// One entry of a row's move-to-group menu: a group (or none for "未分類"), a divider, or the new-group
// entry.
struct MenuEntry {
    enum class Kind { group, ungrouped, divider, newGroup };
    Kind kind;
    QString title;
    QString symbol;
    std::optional<QString> group;
};
std::vector<MenuEntry> moveMenu(const std::vector<QString>& groups, const std::optional<QString>& current);

} // namespace LibraryGroups

// The plain-text drag payloads of rows and group headers, and what a header makes of dropped text.
namespace LibraryDnD {

QString actionPayload(const QUuid& id);
QString groupPayload(const QString& name);

struct Drop {
    enum class Kind { ignored, action, group };
    Kind kind = Kind::ignored;
    QUuid action;
    QString group;
};
// Any text may arrive (other applications too): what does not parse is ignored; a group dropped on
// the ungrouped header is ignored.
Drop parse(const QString& text, bool ungroupedHeader);

} // namespace LibraryDnD

// The identity of an editor sheet: "new", or the entry's upper-case UUID text.
QString sheetKey(const std::optional<QUuid>& editing);

} // namespace tessarune
