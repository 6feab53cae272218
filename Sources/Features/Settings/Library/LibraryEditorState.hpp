#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/LurelIcon.hpp"
#include "Data/Models/SavedAction.hpp"
#include "Data/Models/SavedTrigger.hpp"
#include "Features/Settings/ActionEditors/MacroActionKind.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// The nine kinds a saved action is edited as, in menu order: the kinds of a macro step, under the
// library's own labels.
using LibActionKind = MacroActionKind;

namespace LibActionKinds {
const std::vector<LibActionKind>& all();
QString label(LibActionKind kind);
QString symbol(LibActionKind kind);
// The kind that edits `action`; the kinds the editor cannot make open as a keystroke.
LibActionKind from(const Action& action);
} // namespace LibActionKinds

// The saved-action editor's fields: one per parameter of every kind, so switching kinds and back keeps
// what was typed. Only the fields of the current kind build the action.
struct SavedActionEditorState {
    std::optional<SavedAction> initial;
    QString name;
    LibActionKind kind = LibActionKind::keystroke;
    QString group;
    std::optional<LurelIcon> icon;
    std::optional<KeyCombo> combo;
    QString textValue;
    QString urlValue;
    QString appBundleID;
    QString appName; // shown only
    WindowOp windowOp = WindowOp::leftHalf;
    SystemOp systemOp = SystemOp::sleep;
    QString deviceName;
    std::optional<QString> deviceBTAddress;
    DeviceOp deviceOp = DeviceOp::connectAndRouteOutput;
    QString recipeName;
    bool recipePassClipboard = false;
    QString wifiSSID;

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
