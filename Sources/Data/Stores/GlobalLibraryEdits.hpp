#pragma once

#include "Data/Models/GlobalLibrary.hpp"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The changes the library knows, and the rules of action groups. Each change edits the library it is
// given and answers whether there is anything to write.
struct GlobalLibraryEdits {
    // Replace the entry with the same id in place, else append.
    static bool addTrigger(GlobalLibrary& library, const SavedTrigger& trigger);
    // Written also when nothing matched.
    static bool removeTrigger(GlobalLibrary& library, const QUuid& id);
    // The action's group is stored exactly as given.
    static bool addAction(GlobalLibrary& library, const SavedAction& action);
    static bool removeAction(GlobalLibrary& library, const QUuid& id);
    // Absent or blank: no group. An id that no action has changes nothing.
    static bool setActionGroup(GlobalLibrary& library, const QUuid& id, const std::optional<QString>& group);
    // A blank new name ungroups; renaming onto a group in use merges into it. A blank old name changes
    // nothing.
    static bool renameActionGroup(GlobalLibrary& library, const QString& from, const QString& to);
    static bool dissolveActionGroup(GlobalLibrary& library, const QString& name);
    static bool setActionGroupOrder(GlobalLibrary& library, const std::vector<QString>& order);

    // Trimmed of space separators and tabs (not line breaks); absent when nothing is left.
    static std::optional<QString> normGroup(const std::optional<QString>& name);
    // The canonical (NFC) forms of the groups in use.
    static QSet<QString> liveGroups(const std::vector<SavedAction>& actions);
    // The given order without groups out of use or repeated, then the groups used first by `actions`.
    static std::vector<QString> recomputeOrder(const std::vector<QString>& order,
                                               const std::vector<SavedAction>& actions);
};

} // namespace tessarune
