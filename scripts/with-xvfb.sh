#!/usr/bin/env bash
# Runs a command against a private Xvfb display with openbox managing its windows.
# TESSARUNE_XVFB_MONITORS=2 gives the display two monitors side by side, the second lower and
# smaller, as RandR monitors on one screen (the server reports them through Xinerama too).
set -euo pipefail
two_monitors=0
[ "${TESSARUNE_XVFB_MONITORS:-1}" = "2" ] && two_monitors=1
screens=(-screen 0 1920x1080x24)
if [ "$two_monitors" = 1 ]; then
  # Several Xvfb screens under +xinerama would all sit at 0,0; RandR monitors can be placed.
  # -noreset: the server would forget the monitors when its last client leaves.
  screens=(-screen 0 2304x1024x24 -noreset)
fi
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
# Another run may pick the same free number at the same moment; the number is ours only once the
# server holding its lock file is the one started here (else the loser would run on the winner's display).
display_number=$(( 90 + RANDOM % 400 ))
for _ in $(seq 1 20); do
  while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
    display_number=$(( display_number + 1 ))
  done
  export DISPLAY=":${display_number}"
  Xvfb "$DISPLAY" "${screens[@]}" -nolisten tcp +extension XTEST +extension XInputExtension >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
    sleep 0.05
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ "$(tr -d ' \n' < "/tmp/.X${display_number}-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  display_number=$(( 90 + RANDOM % 400 ))
done
if [ -z "$xvfb_pid" ]; then
  echo "with-xvfb: no free display" >&2
  exit 1
fi
if [ "$two_monitors" = 1 ]; then
  # The first takes over the screen's own output; the second, at 1280,256, has none.
  xrandr -display "$DISPLAY" --setmonitor left 1280/338x1024/270+0+0 screen >/dev/null
  xrandr -display "$DISPLAY" --setmonitor right 1024/270x768/203+1280+256 none >/dev/null
fi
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
