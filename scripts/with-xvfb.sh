#!/usr/bin/env bash
# Runs a command against a private Xvfb display with openbox managing its windows.
# TESSARUNE_XVFB_MONITORS=2 gives the display two monitors side by side (Xinerama) instead of one.
set -euo pipefail
display_number=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
  display_number=$(( display_number + 1 ))
done
export DISPLAY=":${display_number}"
screens=(-screen 0 1920x1080x24)
if [ "${TESSARUNE_XVFB_MONITORS:-1}" = "2" ]; then
  screens=(-screen 0 1280x1024x24 -screen 1 1024x768x24 +xinerama)
fi
Xvfb "$DISPLAY" "${screens[@]}" -nolisten tcp +extension XTEST +extension XInputExtension >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
  sleep 0.05
done
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# Wait until the window manager has taken the screen (it announces itself on the root window).
for _ in $(seq 1 100); do
  xprop -display "$DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
sleep 0.2
unset QT_QPA_PLATFORM
"$@"
