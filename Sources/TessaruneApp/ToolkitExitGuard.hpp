#pragma once

namespace tessarune::ToolkitExitGuard {

// The toolkit ends the process with exit(1) when its X connection breaks (its Xlib display's fatal
// I/O error, or its own event reader), in the middle of the event loop or of the tear-down, while
// worker threads still run: the static destructors that exit() runs would then take the libraries'
// state from under those threads. While armed, such an exit ends the process at once with status 1
// instead. A store's write in progress is one SQLite transaction, kept whole or rolled back.
//
// Exit handlers run newest first, so each arm() registers the guard again: it then runs before every
// handler and static destructor set up until that moment.
void arm();
// From here the program ends by returning from main, and exit() runs everything as usual.
void disarm();

} // namespace tessarune::ToolkitExitGuard
