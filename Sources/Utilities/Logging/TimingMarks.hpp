#pragma once

namespace tessarune {

// Marks on the way to a window or to the triggers, for finding where a launch spends its time:
// with TESSARUNE_TIMING set, each mark prints one line "timing <name> <ms>" on stderr, in order with
// the log's lines, the time read from the monotonic clock that a measuring script can read too.
// Without it a mark costs a branch.
class TimingMarks {
public:
    static bool enabled();
    static void mark(const char* name);
};

} // namespace tessarune
