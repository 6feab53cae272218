#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/SavedAction.hpp"
#include "Data/Models/SavedTrigger.hpp"
#include "Features/Settings/ActionEditors/ActionDraft.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The saved-action editor's fields: the action's in the draft, offered in the nine kinds a saved action
// can have (ActionKinds::stepKinds); a saved action needs a non-empty text.
struct SavedActionEditorState : ActionDraft {
    std::optional<SavedAction> initial;
    QString name;
    QString group;
    std::optional<LurelIcon> icon;
    QString appName; // shown only

    // An action of a kind the editor cannot make opens as an unset keystroke.
    static SavedActionEditorState make(const std::optional<SavedAction>& initial);

    // The action the fields describe, or absent while they are incomplete.
    std::optional<Action> builtAction() const;
    bool canSave() const;
    // The entry to store (the edited one keeps its id), or absent while it cannot be saved.
    std::optional<SavedAction> save() const;
};

// The saved-trigger editor's fields.
struct SavedTriggerEditorState {
    std::optional<SavedTrigger> initial;
    QString name;
    std::optional<TriggerKind> kind;
    OperationMode operationMode = OperationMode::releaseOrClick;

    static SavedTriggerEditorState make(const std::optional<SavedTrigger>& initial);
    bool canSave() const;
    std::optional<SavedTrigger> save() const;
};

// What the group dialogs write: absent when the dialog only closes.
namespace LibraryGroupDialogs {
struct Move {
    QUuid action;
    QString group;
};
std::optional<Move> create(const std::optional<SavedAction>& action, const QString& typed);
struct Rename {
    QString from;
    QString to;
};
std::optional<Rename> rename(const std::optional<QString>& group, const QString& typed);
} // namespace LibraryGroupDialogs

} // namespace tessarune
