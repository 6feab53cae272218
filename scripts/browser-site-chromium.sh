#!/usr/bin/env bash
# Runs the browser site live test against Chromium instead of Firefox ESR: the same tabs, windows and
# incognito window, and the figure of what deciding the ring's menu costs with it in front.
# scripts/install-deps.sh installs Chromium.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
if ! command -v chromium >/dev/null 2>&1; then
  echo "chromium is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
TESSARUNE_SITE_BROWSER=chromium exec bash "$here/with-xvfb.sh" "$root/build/default/Tests/tests_Live" \
  --gtest_filter='BrowserSiteLive.*' "$@"
