#pragma once

#include <cstdlib>

namespace tessarune::test {

// Stands for what exit() would tear down under threads still at work: a handler set up before the
// loop began (std::atexit), which ends the process with a status of its own.
constexpr int tornDown = 7;
inline void tearDownStatics() {
    std::_Exit(tornDown);
}

} // namespace tessarune::test
