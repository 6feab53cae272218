#pragma once

namespace tessarune {

// Ends the event loop for Ctrl+Q and SIGTERM. Every shown window is closed first, as a quit closes
// them (a field that holds the focus commits what it shows), but no window can refuse it: a sheet
// answers its close by cancelling itself and would otherwise keep the program running.
void quitProgram();

} // namespace tessarune
