#include "Utilities/Logging/TimingMarks.hpp"

#include <QtGlobal>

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
    std::fprintf(stderr, "timing %s %.1f\n", name, ms);
    std::fflush(stderr);
}

} // namespace tessarune
