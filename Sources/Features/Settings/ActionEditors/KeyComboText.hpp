#pragma once

#include "Data/Models/KeyCombo.hpp"

#include <QString>

namespace tessarune {

// A key combination as Linux desktops write it: the modifiers by name in the order Ctrl, Alt, Shift,
// Super (Command is the Ctrl key, Control the Super key), then the key, joined by "+", such as
// "Ctrl+Shift+V". Keys that the stored key-name table shows as a glyph get their name ("Return",
// "Left"); a key code outside the table shows "?". Never empty.
QString keyComboText(const KeyCombo& combo);
// The same for modifiers alone, without a trailing "+" ("" when none is set).
QString modifierNamesText(uint64_t modifiers);

} // namespace tessarune
