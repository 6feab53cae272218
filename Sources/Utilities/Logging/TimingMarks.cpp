/*
 * Prints a named monotonic time in milliseconds through the log's queue, if the environment
 * variable was set at the first check.
 */
#include "Utilities/Logging/TimingMarks.hpp"

#include "Utilities/Logging/LogSink.hpp"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tessarune {

bool TimingMarks::enabled() {
    static const bool on = qEnvironmentVariableIsSet("TESSARUNE_TIMING");
    return on;
}

void TimingMarks::mark(const char* name) {
    if (!enabled()) {
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
    char line[256];
    const int size = std::snprintf(line, sizeof(line), "timing %s %.1f\n", name, ms);
    if (size > 0) {
        // snprintf returns the untruncated length, so a result of 300 is cut to the 255 characters
        // the buffer holds.
        LogSink::writeRaw(QByteArray(line, std::min(size, int(sizeof(line)) - 1)));
    }
}

} // namespace tessarune
