/*
 * Turns what is entered in the library's editors into entries to store, and stored entries back
 * into editable fields. make() fills a state from an entry or leaves the defaults for a new one,
 * the editor then changes the fields in place, canSave() decides whether Save is offered, and
 * save() builds the result without changing the state. Names and groups are trimmed only on the
 * way out.
 */
#include "Features/Settings/Library/LibraryEditorState.hpp"

#include "Utilities/BlankTrim.hpp"
#include "Utilities/Localization.hpp"
#include "Utilities/TextNormalization.hpp"

namespace tessarune {

SavedActionEditorState SavedActionEditorState::make(const std::optional<SavedAction>& initial) {
    SavedActionEditorState state;
    state.initial = initial;
    if (!initial) {
        return state;
    }
    state.name = initial->name();
    state.group = initial->group().value_or(QString());
    state.icon = initial->icon();
    // For any other kind the draft keeps its defaults, while the name, group and icon above are
    // still carried over.
    if (ActionKinds::isStepKind(initial->value().kind())) {
        state.load(initial->value());
    }
    state.appName = state.appBundleID; // the identifier until an application is chosen
    return state;
}

std::optional<Action> SavedActionEditorState::builtAction() const {
    return build(EmptyText::formsNone);
}

bool SavedActionEditorState::canSave() const {
    return !trimBlanks(name).isEmpty() && builtAction().has_value();
}

std::optional<SavedAction> SavedActionEditorState::save() const {
    std::optional<Action> action = builtAction();
    if (!action) {
        return std::nullopt;
    }
    const QString trimmedGroup = trimBlanks(group);
    // A group of blanks is stored as no group, and " i3 " as "i3".
    return SavedAction(initial ? initial->id() : QUuid::createUuid(), trimBlanks(name), std::move(*action),
                       trimmedGroup.isEmpty() ? std::nullopt : std::optional(trimmedGroup), icon);
}

SavedTriggerEditorState SavedTriggerEditorState::make(const std::optional<SavedTrigger>& initial) {
    SavedTriggerEditorState state;
    state.initial = initial;
    if (initial) {
        state.name = initial->name();
        state.kind = initial->kind();
        state.operationMode = initial->operationMode();
    }
    return state;
}

bool SavedTriggerEditorState::canSave() const {
    return !trimBlanks(name).isEmpty() && kind.has_value();
}

std::optional<SavedTrigger> SavedTriggerEditorState::save() const {
    if (!kind) {
        return std::nullopt;
    }
    return SavedTrigger(initial ? initial->id() : QUuid::createUuid(), trimBlanks(name), *kind, operationMode);
}

namespace LibraryGroupDialogs {

std::optional<Move> create(const std::optional<SavedAction>& action, const QString& typed) {
    const QString name = trimBlanks(typed);
    if (!action || name.isEmpty()) {
        return std::nullopt;
    }
    return Move{action->id(), name};
}

std::optional<Rename> rename(const std::optional<QString>& group, const QString& typed) {
    const QString name = trimBlanks(typed);
    // A name that differs from the old one only in how its accents are composed counts as
    // unchanged, so nothing is written.
    if (!group || name.isEmpty() || nfcEquals(name, *group)) {
        return std::nullopt;
    }
    return Rename{*group, name};
}

} // namespace LibraryGroupDialogs

} // namespace tessarune
