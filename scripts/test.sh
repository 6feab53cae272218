#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, the
# program's sources in the release build's batches with each batch listed last file first (a file
# leaning on an include of the file before it in one build's batch then fails in the other): the
# offscreen suites first (each suite in a process of its own, and each test binary once more whole,
# all its suites in one process, so that what one suite leaves behind for the next shows), then the
# live X11 suite under Xvfb with openbox, on several displays at once
# since its tests mostly wait (TESSARUNE_LIVE_DISPLAYS, default 3), then its two-monitor tests on a
# display with two monitors.
# The plain `default` preset stays for quick rebuilds while working
# (`cmake --build --preset default && ctest --preset default`).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

preset=asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/Tests/LeakSanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

ensure_deps
configure_preset "$preset"
cmake --build --preset "$preset"

jobs="$(nproc)"
ctest --preset "$preset" -LE xvfb -j "$jobs"

if ctest --preset "$preset" -L xvfb -N | grep -q 'Total Tests: [1-9]'; then
  displays="${TESSARUNE_LIVE_DISPLAYS:-3}"
  if [ "$displays" = 1 ]; then
    bash "$root/scripts/with-xvfb.sh" ctest --preset "$preset" -L xvfb
  else
    TESSARUNE_XVFB_DISPLAYS="$displays" bash "$root/scripts/with-xvfb.sh" bash -c \
      'ctest --preset "$1" -L xvfb -j "$2" --resource-spec-file "$TESSARUNE_XVFB_RESOURCES"' _ "$preset" "$displays"
  fi
  # The tests that need two monitors skip on one; run them again on a display with two.
  TESSARUNE_XVFB_MONITORS=2 bash "$root/scripts/with-xvfb.sh" ctest --preset "$preset" -L xvfb -R TwoMonitors
fi
