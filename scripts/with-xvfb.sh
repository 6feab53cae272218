#!/usr/bin/env bash
# Runs a command against a private Xvfb display with openbox managing its windows.
# TESSARUNE_XVFB_MONITORS=2 gives the display two monitors side by side, the second lower and
# smaller, as RandR monitors on one screen (the server reports them through Xinerama too).
# TESSARUNE_XVFB_DISPLAYS=N starts N such displays (DISPLAY is the first) and writes a CTest resource
# spec of them to the file named in TESSARUNE_XVFB_RESOURCES: `ctest --resource-spec-file
# "$TESSARUNE_XVFB_RESOURCES" -j N` then runs the live tests N at a time, each on a display of its own.
# TESSARUNE_XVFB_SERVERS lists the servers started here as "<display number>:<pid>" words: a test that
# stalls a server signals only one of these, never the server of a desktop it happens to run on.
set -euo pipefail
two_monitors=0
[ "${TESSARUNE_XVFB_MONITORS:-1}" = "2" ] && two_monitors=1
count="${TESSARUNE_XVFB_DISPLAYS:-1}"
if ! [[ "$count" =~ ^[1-9][0-9]?$ ]]; then
  echo "with-xvfb: TESSARUNE_XVFB_DISPLAYS must be a number from 1 to 99, not '$count'" >&2
  exit 2
fi
unset TESSARUNE_XVFB_RESOURCES TESSARUNE_XVFB_SERVERS
screens=(-screen 0 1920x1080x24)
if [ "$two_monitors" = 1 ]; then
  # Several Xvfb screens under +xinerama would all sit at 0,0; RandR monitors can be placed.
  # -noreset: the server would forget the monitors when its last client leaves.
  screens=(-screen 0 2304x1024x24 -noreset)
fi
pids=()
servers=()
resources=
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  [ -n "$resources" ] && rm -f "$resources"
  return 0
}
trap cleanup EXIT

# Starts one server and its window manager; leaves the display's number in display_number.
start_display() {
  local xvfb_pid= _
  # Another run may pick the same free number at the same moment; the number is ours only once the
  # server holding its lock file is the one started here (else the loser would run on the winner's display).
  display_number=$(( 90 + RANDOM % 400 ))
  for _ in $(seq 1 20); do
    while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
      display_number=$(( display_number + 1 ))
    done
    Xvfb ":${display_number}" "${screens[@]}" -nolisten tcp +extension XTEST +extension XInputExtension >/dev/null 2>&1 &
    xvfb_pid=$!
    # The lock file comes before the server answers; on a loaded machine answering can take seconds,
    # and a window manager started before it would find no display and end.
    local answers=0
    for _ in $(seq 1 1200); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      if xdpyinfo -display ":${display_number}" >/dev/null 2>&1; then
        answers=1
        break
      fi
      sleep 0.05
    done
    if [ "$answers" = 1 ] && kill -0 "$xvfb_pid" 2>/dev/null &&
       [ "$(tr -d ' \n' < "/tmp/.X${display_number}-lock" 2>/dev/null)" = "$xvfb_pid" ]; then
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
  pids+=("$xvfb_pid")
  servers+=("${display_number}:${xvfb_pid}")
  local display=":${display_number}"
  if [ "$two_monitors" = 1 ]; then
    # The first takes over the screen's own output; the second, at 1280,256, has none.
    xrandr -display "$display" --setmonitor left 1280/338x1024/270+0+0 screen >/dev/null
    xrandr -display "$display" --setmonitor right 1024/270x768/203+1280+256 none >/dev/null
  fi
  # Wait until the window manager has taken the screen (it announces itself on the root window);
  # one that ended first is started again. Tests on a display without one would all fail. Only the
  # last one is kept for the cleanup: an ended one's pid may belong to another process by then.
  local wm_pid= managed=0
  for _ in $(seq 1 1200); do
    if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      DISPLAY="$display" openbox --sm-disable >/dev/null 2>&1 &
      wm_pid=$!
    fi
    if xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managed=1
      break
    fi
    sleep 0.05
  done
  pids+=("$wm_pid")
  if [ "$managed" = 0 ]; then
    echo "with-xvfb: openbox did not take display $display" >&2
    exit 1
  fi
}

numbers=()
for _ in $(seq 1 "$count"); do
  start_display
  numbers+=("$display_number")
done
export DISPLAY=":${numbers[0]}"
export TESSARUNE_XVFB_SERVERS="${servers[*]}"
if [ "$count" -gt 1 ]; then
  resources="$(mktemp --tmpdir tessarune-displays-XXXXXX.json)"
  entries=()
  for number in "${numbers[@]}"; do
    entries+=("{\"id\": \"x${number}\", \"slots\": 1}")
  done
  entries_text="$(IFS=,; echo "${entries[*]}")"
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "$entries_text" > "$resources"
  export TESSARUNE_XVFB_RESOURCES="$resources"
fi
sleep 0.2
unset QT_QPA_PLATFORM
"$@"
