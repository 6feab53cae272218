#!/usr/bin/env bash
# Builds Tessarune (optimised) and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ensure_deps
configure_preset release
cmake --build --preset release --target tessarune
exec "$root/build/release/tessarune" "$@"
