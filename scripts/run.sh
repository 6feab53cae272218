#!/usr/bin/env bash
# Builds Tessarune (optimised) and starts it. Once built, a second run only checks that nothing changed
# (the build files configure themselves again when a CMake file changes), so it starts at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_deps
[ -f "$root/build/release/build.ninja" ] || configure_preset release
cmake --build --preset release --target tessarune
exec "$root/build/release/tessarune" "$@"
