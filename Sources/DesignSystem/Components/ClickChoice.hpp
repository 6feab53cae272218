#pragma once

class QAbstractButton;

namespace tessarune {

// A checkable button whose click only asks: its host decides and sets the checked state (a switch, a
// chip, a card, a tab). Qt's own accessible toggle would flip the state without asking the host, so
// a screen reader would see "checked" and nothing done; a button made a choice here is read as a check
// box or a radio button instead, and every action a reader calls on it is a click. A radio button's
// group is its parent's radio buttons: Left/Up and Right/Down move to the neighbour and choose it, and
// the group is one Tab stop, entered on its checked member and left from the focused one. Whoever
// else drives a group's keys leaves its Tab stop to this.
namespace ClickChoice {

enum class Kind { checkBox, radio };

void make(QAbstractButton* button, Kind kind);

} // namespace ClickChoice

} // namespace tessarune
