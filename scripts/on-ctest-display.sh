#!/usr/bin/env bash
# Runs a live test on the display CTest allotted it from the resource spec that with-xvfb.sh writes
# (CTEST_RESOURCE_GROUP_0_DISPLAYS is "id:x<number>,slots:1").
set -euo pipefail
allotted="${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}"
if ! [[ "$allotted" =~ ^id:x([0-9]+), ]]; then
  echo "on-ctest-display: no display allotted; run ctest with --resource-spec-file \"\$TESSARUNE_XVFB_RESOURCES\"" >&2
  exit 1
fi
export DISPLAY=":${BASH_REMATCH[1]}"
exec "$@"
