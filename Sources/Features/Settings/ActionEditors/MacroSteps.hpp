#pragma once

#include "Data/Models/MacroStep.hpp"
#include "Features/Settings/ActionEditors/Vocabulary/ActionKinds.hpp"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessarune {

// The edits of a macro's step list. Positions outside the list are ignored by every edit.
namespace MacroSteps {

// The delay a new step gets while the editor's delay option is on.
inline constexpr std::int64_t defaultDelayMS = 100;

// Appends a step of the empty keystroke with the default delay or none.
void add(std::vector<MacroStep>& steps, bool insertDelay);
// Swaps the step at `index` with the one `by` places away; false when either lies outside.
bool move(std::vector<MacroStep>& steps, std::ptrdiff_t index, std::ptrdiff_t by);
bool remove(std::vector<MacroStep>& steps, std::ptrdiff_t index);
// The step at `index`, or a placeholder (an empty text, no delay) for a position that is gone.
MacroStep at(const std::vector<MacroStep>& steps, std::ptrdiff_t index);
// Replaces the step's action and keeps its delay; false outside the list.
bool setAction(std::vector<MacroStep>& steps, std::ptrdiff_t index, Action action);
// Stores the delay, anything below 0 as 0; false outside the list.
bool setDelay(std::vector<MacroStep>& steps, std::ptrdiff_t index, std::int64_t delayMS);
// Gives the step the kind's starting action, also when it has that kind already.
bool chooseKind(std::vector<MacroStep>& steps, std::ptrdiff_t index, Action::Kind kind);

// A delay typed into the field: a whole number in `locale`, digit grouping allowed; none for text that
// is no whole number (letters, a fraction, a number beyond the stored range).
std::optional<std::int64_t> parseDelay(const QString& text, const QLocale& locale);
QString formatDelay(std::int64_t delayMS, const QLocale& locale);

} // namespace MacroSteps

} // namespace tessarune
