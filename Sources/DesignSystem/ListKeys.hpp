#pragma once

class QKeyEvent;

namespace tessarune {

// The press rule of every list and grid that acts on a key. A key that moves the cursor (the arrows,
// Home, End, Page Up, Page Down) moves it on each press and on each repeat of a held key; any other
// (Return, Enter or Space that picks, Delete that deletes) acts on a fresh press only, so a key held
// a little long acts once. Either acts only without a modifier (the keypad's aside): with one held
// the key does nothing in the list.
namespace ListKeys {

// Whether `key` moves a cursor over rows or cells.
bool moves(int key);
// Whether the list acts on `event` by the rule above.
bool acts(const QKeyEvent& event);

} // namespace ListKeys

} // namespace tessarune
