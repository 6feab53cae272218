#!/usr/bin/env bash
# Starts the built program on fresh XDG folders (run it under scripts/with-xvfb.sh), waits until
# its launch steps are done, then reports its resident memory and the system calls of all its
# threads over an idle stretch (no window open, the ring hidden).
# Usage: scripts/measure-idle.sh [build-folder] [idle-seconds]
set -euo pipefail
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
if command -v strace >/dev/null; then
  timeout -s INT "$idle" strace -f -c -p "$pid" -o "$work/strace" || true
  echo "system calls over ${idle} s idle (all threads):"
  cat "$work/strace"
fi
kill -TERM "$pid"
wait "$pid" || true
