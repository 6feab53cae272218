#pragma once

#include <QList>

class QAbstractButton;

namespace tessarune {

// The keys of a picker whose options are buttons (operation rows, window tiles): the options are read
// as radio buttons, the chosen one checked, and the picker is one Tab stop, entered on the chosen
// option. The arrows move the focus between the options as they are drawn (Left/Right to the
// neighbour in reading order, Up/Down to the nearest option in the row above or below, Home/End to
// the ends) without picking; Space or Return picks the focused option as a click does. A Tab from
// any option leaves the picker. The options must share one parent widget. Main thread only.
namespace OptionGroupKeys {

// `options` in reading order. The host checks the chosen option (setChecked) whenever it changes.
void install(const QList<QAbstractButton*>& options);

} // namespace OptionGroupKeys

} // namespace tessarune
