/*
 * The exit handler reads one shared flag when it runs, so disarming works although the handler
 * stays registered until the end.
 */
#include "TessaruneApp/ToolkitExitGuard.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tessarune::ToolkitExitGuard {

namespace {

std::atomic<bool> armed{false};

void endAtOnce() {
    if (armed.load()) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

} // namespace

void arm() {
    armed.store(true);
    std::atexit(endAtOnce);
}

void disarm() {
    armed.store(false);
}

} // namespace tessarune::ToolkitExitGuard
