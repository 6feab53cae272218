#!/usr/bin/env bash
# Starts the built program on fresh XDG folders (run it under scripts/with-xvfb.sh), waits until
# its launch steps are done, then reports its resident memory and the system calls of all its
# threads over an idle stretch (no window open, the ring hidden).
# Usage: scripts/measure-idle.sh [build-folder] [idle-seconds]
set -euo pipefail
# On a desktop the session bus is there before any program: without one, the first use of the bus
# would start one on the spot (D-Bus autolaunch) and count its start-up as the program's.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
idle=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache
# Every day after the first: the first-run window was finished, so no window is open.
mkdir -p "$work/config/Tessarune"
echo '{"hasFinishedOnboarding": true}' > "$work/config/Tessarune/Tessarune.json"
"$build/tessarune" 2>"$work/log" &
pid=$!
for _ in $(seq 1 200); do
  grep -q "TriggerRegistry active" "$work/log" && break
  sleep 0.05
done
sleep 2
echo "resident memory after start-up: $(grep VmRSS /proc/$pid/status | awk '{print $2, $3}')"
# Where the memory is: anonymous (heaps) against file-backed (libraries, fonts), and the mappings
# that hold the most.
grep -E '^(Rss|Pss_Anon|Pss_File|Pss_Shmem)' "/proc/$pid/smaps_rollup"
echo "largest mappings (resident kB, mapping):"
awk '/^[0-9a-f]+-[0-9a-f]+ /{name=($6==""?"[anonymous]":$6)} /^Rss:/{rss[name]+=$2} END{for(n in rss) print rss[n], n}' \
  "/proc/$pid/smaps" | sort -rn | head -12
echo "threads ($(ls "/proc/$pid/task" | wc -l)):"
cat /proc/"$pid"/task/*/comm | sort | uniq -c | sort -rn
# The yardstick: a bare Qt program with one window shown, its memory and threads.
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC "$(dirname "$0")/bare-qt-window.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets)
"$work/bare" >/dev/null &
bare=$!
sleep 2
echo "bare Qt window: resident memory $(grep VmRSS /proc/$bare/status | awk '{print $2, $3}'), threads $(ls "/proc/$bare/task" | wc -l)"
kill -TERM "$bare"
wait "$bare" || true
if command -v strace >/dev/null; then
  timeout -s INT "$idle" strace -f -c -p "$pid" -o "$work/strace" || true
  echo "system calls over ${idle} s idle (all threads):"
  cat "$work/strace"
fi
kill -TERM "$pid"
wait "$pid" || true
