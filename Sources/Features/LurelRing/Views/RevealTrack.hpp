#pragma once

#include "Features/LurelRing/Views/LurelRingRevealState.hpp"

namespace tessarune {

// Where one element of the ring stands in its opening or closing.
struct RevealTrack {
    LurelRevealSpec spec;
    bool target = true;
    double fromProgress = 1;
    double changedAt = 0;

    double progress(double now, bool suppressed) const {
        return lurelRevealProgress(spec, target, fromProgress, now - changedAt, suppressed);
    }
    bool running(double now, bool suppressed) const {
        return now - changedAt < lurelRevealEnd(spec, target, suppressed);
    }
};

} // namespace tessarune
