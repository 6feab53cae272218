#pragma once

#include "Data/Models/Action.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace tessarune {

// What the editors show of an action kind (the model's Action::Kind): its title, its symbol, the
// caption over its value, and which kinds each editor offers. One table holds them all.
namespace ActionKinds {

// Every kind, in Action::Kind order: what the item inspector offers.
const std::vector<Action::Kind>& all();
// The nine kinds a macro step and a saved action can have, in the order their kind menus list them:
// every kind but opening a menu, a nested macro, opening the ring and opening a Shortcut folder.
const std::vector<Action::Kind>& stepKinds();
bool isStepKind(Action::Kind kind);

// The kind's title in the inspector's and the macro step's kind menus, through L.
QString label(Action::Kind kind);
// The kind's title in the saved-action editor's kind menu, through L ("URL を開く", "アプリ起動", ...).
QString libraryLabel(Action::Kind kind);
// The kind's symbol name; also the default icon of an item of that kind.
QString symbol(Action::Kind kind);
// Whether `name` is the kind's default symbol, now or as items stored earlier have it.
bool isDefaultSymbol(Action::Kind kind, const QString& name);
// The caption over the kind's value editor, through L.
QString valueLabel(Action::Kind kind);
// Why the kind cannot be chosen on this system (its actions would always fail), or none. A stored
// action of such a kind still shows and edits as before.
std::optional<QString> unavailableReason(Action::Kind kind);

// A fresh action of a step kind with its starting payload (the empty keystroke, "https://", the first
// operation, a nameless device that connects and routes output, ...).
Action defaultAction(Action::Kind kind);
// The kind a macro step's or a saved action's editor shows for an action: its own kind, or the
// keystroke for the four kinds those editors cannot make.
Action::Kind stepKindOf(const Action& action);

} // namespace ActionKinds

} // namespace tessarune
