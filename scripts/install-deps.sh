#!/usr/bin/env bash
# Installs every Debian and npm package the build, the program and the tests need.
# Idempotent: packages already present are left alone. Runs as root or through sudo.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-svg-dev libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-xinput-dev libxcb-xkb-dev libxcb-keysyms1-dev
  libxcb-ewmh-dev libxcb-shape0-dev libxcb-xinerama0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-res0-dev libxkbcommon-x11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool x11-utils x11-xkb-utils x11-xserver-utils dbus dbus-x11 at-spi2-core python3-pyatspi
  fonts-noto-cjk fonts-noto-color-emoji
  # Terminal emulators the live tests type into: xterm, and lxterminal as the small VTE one.
  xterm lxterminal
  # The browsers the site-reading live tests drive.
  firefox-esr chromium
  # xcalc: a program whose window names no process of its own.
  x11-apps
  # A live test whose wait times out prints the stacks of the program it waited for.
  gdb
)
# Node.js may come from another packaging that bundles npm; ask for Debian's only when absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Icon glyph data, read at build time.
if [ -f "$root/package.json" ] && [ ! -d "$root/node_modules/@phosphor-icons/core" ]; then
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error || npm install --no-audit --no-fund --loglevel=error)
fi
