#!/usr/bin/env bash
# Measures, from outside, the time from exec to "TriggerRegistry active" in the program's log: on
# fresh XDG folders and on a later start over the same folders, against a bare Qt program that shows
# a window and prints once it is on screen (built here in a temporary folder). Run it under
# scripts/with-xvfb.sh. Prints the p50 of each and the program's start as a multiple of the bare one.
# Then, as a user pressing the hotkey from the moment the program starts meets it: from exec to the
# ring's first frame on screen, the hotkey pressed every 20 ms (scripts/first-ring-probe.cpp), on a
# later start (the first-run window finished), against the benchmarks' bare ring window, a
# pre-created 32-bit window that appears on the same hotkey, measured in the same runs. The machine's
# load is printed with them: compare ratios, not milliseconds.
# With TESSARUNE_TIMING=1 the program's timing marks of the last ring run are printed too.
# Usage: scripts/measure-startup.sh [build-folder] [runs]
set -euo pipefail
# On a desktop the session bus is there before any program: without one, the first use of the bus
# would start one on the spot (D-Bus autolaunch) and count its start-up as the program's.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
runs=${2:-10}
program=$(realpath "$build/tessarune")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -DTESSARUNE_BARE_RING_WINDOW -I"$root/Benchmarks" -I"$root/Sources" \
  "$root/scripts/bare-qt-window.cpp" "$root/Benchmarks/BareRingWindow.cpp" "$root/Sources/Platform/KeyCodeMap.cpp" \
  -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets xcb)
# shellcheck disable=SC2046
g++ -std=c++20 -O2 "$root/scripts/first-ring-probe.cpp" -o "$work/probe" $(pkg-config --cflags --libs xcb xcb-xtest xcb-damage)

unset TESSARUNE_QUIET_LOG QT_QPA_PLATFORM
python3 - "$program" "$work" "$runs" <<'EOF'
import os, selectors, signal, statistics, subprocess, sys, tempfile, time

program, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def timed(command, env, marker, limit=30.0):
    """Milliseconds from exec until a line of the output holds `marker`; the process is then ended."""
    start = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    pending, found = b"", None
    try:
        while found is None and time.perf_counter() - start < limit:
            if not selector.select(timeout=limit):
                break
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            if marker in pending:
                found = (time.perf_counter() - start) * 1000
    finally:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        process.stdout.close()
    if found is None:
        sys.exit(f"no '{marker.decode()}' from {command[0]} within {limit} s")
    return found

def folders(root):
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        path = os.path.join(root, name.lower())
        os.makedirs(path, exist_ok=True)
        env[name] = path
    return env

fresh, later, bare = [], [], []
for run in range(runs):
    root = tempfile.mkdtemp(dir=work)
    env = folders(root)
    fresh.append(timed([program], env, b"TriggerRegistry active"))
    later.append(timed([program], env, b"TriggerRegistry active"))
    bare.append(timed([os.path.join(work, "bare")], folders(tempfile.mkdtemp(dir=work)), b"shown"))

def ring(command, env, limit=30000):
    """Milliseconds from exec to the ring's first frame on screen, the hotkey pressed every 20 ms."""
    probe = subprocess.run([os.path.join(work, "probe"), str(limit)] + command, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if probe.returncode != 0:
        sys.exit(f"{command[0]}: {probe.stdout.decode().strip()}")
    words = probe.stdout.split()
    # The program's timing marks, in ms since the exec.
    marks = [f"  {' '.join(line.split()[1:-1])}: {float(line.split()[-1]) - float(words[3]):.1f}"
             for line in probe.stderr.decode(errors="replace").splitlines() if line.startswith("timing ")]
    return float(words[1]), "\n".join(marks)

def later_start(root):
    env = folders(root)
    # The first-run window would take the focus; a later day's start has none.
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune"), exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune", "Tessarune.json"), "w") as settings:
        settings.write('{"hasFinishedOnboarding": true}')
    return env

ring_program, ring_bare, loads, marks = [], [], [], ""
for run in range(runs):
    loads.append(os.getloadavg()[0])
    env = later_start(tempfile.mkdtemp(dir=work))
    ring([program], env)  # the stores made, as on any later day
    timing = dict(env, TESSARUNE_TIMING="1") if os.environ.get("TESSARUNE_TIMING") else env
    shown, marks = ring([program], timing)
    ring_program.append(shown)
    ring_bare.append(ring([os.path.join(work, "bare"), "--ring"], folders(tempfile.mkdtemp(dir=work)))[0])

p50 = statistics.median
print(f"runs: {runs}")
print(f"bare Qt window shown:                 p50 {p50(bare):7.1f} ms  (min {min(bare):.1f}, max {max(bare):.1f})")
for name, values in (("fresh folders", fresh), ("later start", later)):
    print(f"TriggerRegistry active, {name + ':':14} p50 {p50(values):7.1f} ms  (min {min(values):.1f}, "
          f"max {max(values):.1f})  = {p50(values) / p50(bare):.2f}x bare")
print(f"exec to first ring on screen, hotkey every 20 ms (load average {min(loads):.1f}-{max(loads):.1f}):")
print(f"  bare ring window:                   p50 {p50(ring_bare):7.1f} ms  (min {min(ring_bare):.1f}, max {max(ring_bare):.1f})")
print(f"  program, later start:               p50 {p50(ring_program):7.1f} ms  (min {min(ring_program):.1f}, "
      f"max {max(ring_program):.1f})  = {p50(ring_program) / p50(ring_bare):.2f}x bare")
if marks:
    print("timing marks of the last run (ms since exec):")
    print(marks)
EOF
