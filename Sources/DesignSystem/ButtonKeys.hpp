#pragma once

namespace tessarune {

// Return and Enter press the button that has the keyboard focus, as Space does, in every window of
// the program: a desktop user's habit. A control that takes Return itself (a recorder, a field, a
// dialog's own default button) keeps it: the key reaches the button first, and only what it lets go
// by is turned into a press, on its way to the window. A button that takes no focus is never
// pressed so. Main thread only.
namespace ButtonKeys {

// Starts in the whole application; once is enough, later calls do nothing.
void install();

} // namespace ButtonKeys

} // namespace tessarune
