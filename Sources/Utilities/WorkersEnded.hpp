#pragma once

#include <functional>

namespace tessarune {

// Process-wide: `hook` runs on the main thread's loop each time the last serial executor that had a
// worker thread lets it end, so that no executor holds one any more (empty: nothing runs).
void setWhenAllWorkersEnded(std::function<void()> hook);
// How many serial executors hold a worker thread now, process-wide.
int workingSerialExecutors();

} // namespace tessarune
