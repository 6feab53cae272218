#pragma once

#include "Data/Models/Action.hpp"
#include "Data/Models/DeviceOp.hpp"
#include "Data/Models/MacroStep.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessarune {

// An action being edited: its kind and one field per parameter of every kind, so that switching kinds
// and back shows what was entered before. Only the current kind's fields form the action. The rules
// of what forms an action live here alone; the editors only write fields.
struct ActionDraft {
    // What an empty text means: the item inspector stores the empty text, a saved action needs one.
    enum class EmptyText { formsAction, formsNone };

    Action::Kind kind = Action::Kind::keystroke;
    std::optional<KeyCombo> combo;
    QString textValue;
    QString urlValue; // as typed, also when it does not read as a URL
    QString appBundleID;
    std::optional<QUuid> openMenuID;
    WindowOp windowOp = WindowOp::leftHalf;
    SystemOp systemOp = SystemOp::sleep;
    std::vector<MacroStep> macroSteps;
    QString deviceName;
    std::optional<QString> deviceBTAddress; // an empty address counts as one
    DeviceOp deviceOp = DeviceOp::connectAndRouteOutput;
    QString recipeName;
    bool recipePassClipboard = false;
    QString wifiSSID;
    QString shortcutFolder;

    // A draft of the action: its kind and its own parameters, every other field at its default.
    static ActionDraft of(const Action& action);
    // Takes the action's kind and parameters; the other kinds' fields keep what they hold.
    void load(const Action& action);

    // The action the current kind's fields form, or none while they are incomplete: no combination,
    // a URL that trims to nothing or does not read as one, an empty application, menu, name or
    // network, or a device operation that needs a Bluetooth address without one. Texts and names are
    // taken as typed (a text of spaces is a text); only the URL is trimmed of blanks.
    std::optional<Action> build(EmptyText emptyText = EmptyText::formsAction) const;
    // The URL as it would be stored: the typed text without surrounding blanks.
    QString trimmedUrl() const;
    // A typed URL that does not read as one (an empty field is no error).
    bool urlIsUnreadable() const;

    friend bool operator==(const ActionDraft&, const ActionDraft&) = default;
};

} // namespace tessarune
