#pragma once

#include "Data/Models/SavedAction.hpp"

#include <QString>

namespace tessarune {

class DesktopAppIndex;

// The four texts the library pane's row of a saved action shows of its action, and what a reader hears
// of the row wherever a saved action is listed. The value is described as the menu's item list
// describes it: an operation by its name, an application by the name `apps` gives it (its identifier
// without an index).
namespace LibrarySummary {
QString symbol(const Action& action);
QString typeLabel(const Action& action);
QString valueText(const Action& action, DesktopAppIndex* apps);
bool valueIsMono(const Action& action);
// What a reader hears of the row of `action` (LibrarySummary::spokenEntry of its texts).
QString spokenAction(const SavedAction& action, DesktopAppIndex* apps);
} // namespace LibrarySummary

} // namespace tessarune
