#pragma once

namespace tessarune::bench {

// The argument that makes the benchmark binary run the bare window instead of benchmarks.
inline constexpr const char* bareRingWindowArgument = "--bare-ring-window";

// The floor the ring's open path is measured against, in a process of its own: a pre-created,
// 32-bit, shaped, frameless Qt window of the panel's size that does nothing but appear at the
// pointer on the default hotkey (a passive grab on the root) and go on Escape. Prints
// "bare window ready" once the keys are grabbed; runs until terminated.
int runBareRingWindow();

} // namespace tessarune::bench
