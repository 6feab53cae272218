#!/usr/bin/env bash
# Runs the browser site live test against Chromium instead of Firefox ESR: the same tabs, windows and
# incognito window, and the figure of what deciding the ring's menu costs with it in front.
# Chromium is not among the packages install-deps.sh installs: `apt-get install chromium` first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
if ! command -v chromium >/dev/null 2>&1; then
  echo "chromium is not installed (apt-get install chromium)" >&2
  exit 1
fi
TESSARUNE_SITE_BROWSER=chromium exec bash "$here/with-xvfb.sh" "$root/build/default/Tests/tests_Live" \
  --gtest_filter='BrowserSiteLive.*' "$@"
