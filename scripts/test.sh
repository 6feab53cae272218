#!/usr/bin/env bash
# Builds and runs the whole test suite: the offscreen suites first, then the live X11 suite under
# Xvfb with openbox. `--asan` uses the AddressSanitizer/UndefinedBehaviorSanitizer build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

preset=default
if [ "${1:-}" = "--asan" ]; then
  preset=asan
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/Tests/LeakSanitizer.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

ensure_deps
configure_preset "$preset"
cmake --build --preset "$preset"

jobs="$(nproc)"
ctest --preset "$preset" -LE xvfb -j "$jobs"

if ctest --preset "$preset" -L xvfb -N | grep -q 'Total Tests: [1-9]'; then
  bash "$root/scripts/with-xvfb.sh" ctest --preset "$preset" -L xvfb
  # The tests that need two monitors skip on one; run them again on a display with two.
  TESSARUNE_XVFB_MONITORS=2 bash "$root/scripts/with-xvfb.sh" ctest --preset "$preset" -L xvfb -R TwoMonitors
fi
