#!/usr/bin/env bash
# Measures, from outside, Ctrl+Q to the end of the program's process: the program started on fresh
# folders (the first-run window finished), Settings opened by a second launch and given the keys by
# the window manager, a moment left for start-up's work to end, then Ctrl+Q pressed through XTest
# (the moment of the press is taken as the keys go out). Run it under scripts/with-xvfb.sh. Prints
# the p50 with the machine's load; with TESSARUNE_TIMING=1 the quit's timing marks of the last run.
# Usage: scripts/measure-quit.sh [build-folder] [runs]
set -euo pipefail
# On a desktop the session bus is there before any program: without one, the first use of the bus
# would start one on the spot (D-Bus autolaunch) and count its start-up as the program's.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
runs=${2:-10}
program=$(realpath "$build/tessarune")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset TESSARUNE_QUIET_LOG QT_QPA_PLATFORM
python3 - "$program" "$work" "$runs" <<'EOF'
import ctypes, os, statistics, subprocess, sys, tempfile, threading, time

program, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
control, q = x11.XKeysymToKeycode(display, 0xffe3), x11.XKeysymToKeycode(display, ord("q"))

def ctrl_q():
    for key, down in ((control, 1), (q, 1), (q, 0), (control, 0)):
        xtst.XTestFakeKeyEvent(display, key, down, 0)
    x11.XFlush(display)

def active_pid():
    result = subprocess.run(["xdotool", "getactivewindow", "getwindowpid"], capture_output=True, text=True)
    return int(result.stdout.strip()) if result.stdout.strip().isdigit() else None

def wait_for(condition, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return False

def quit_once():
    root = tempfile.mkdtemp(dir=work)
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(root, name.lower())
        os.makedirs(env[name])
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune", "Tessarune.json"), "w") as settings:
        settings.write('{"hasFinishedOnboarding": true}')
    process = subprocess.Popen([program], env=env, stderr=subprocess.PIPE)
    log = []
    reader = threading.Thread(target=lambda: log.extend(line.decode(errors="replace") for line in process.stderr))
    reader.start()
    try:
        if not wait_for(lambda: any("TriggerRegistry active" in line for line in log)):
            sys.exit("the program did not bind its triggers")
        subprocess.run([program], env=env, check=True)
        if not wait_for(lambda: active_pid() == process.pid):
            sys.exit("Settings did not get the keys")
        time.sleep(2)  # start-up's side work and the stores' workers end
        start = time.monotonic()
        ctrl_q()
        process.wait(timeout=30)
        elapsed = (time.monotonic() - start) * 1000
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        reader.join()
    marks = [line.strip() for line in log if line.startswith("timing ")]
    return elapsed, marks

figures, loads, marks = [], [], []
for run in range(runs):
    loads.append(os.getloadavg()[0])
    elapsed, marks = quit_once()
    figures.append(elapsed)
print(f"runs: {runs}, load average {min(loads):.1f}-{max(loads):.1f}")
print(f"Ctrl+Q to process end, Settings open: p50 {statistics.median(figures):.1f} ms "
      f"(min {min(figures):.1f}, max {max(figures):.1f})")
quit_names = ("quit asked", "loop ended", "shell gone", "root gone", "application gone")
quit_marks = [mark for mark in marks if " ".join(mark.split()[1:-1]) in quit_names]
if quit_marks:
    first = float(quit_marks[0].split()[-1])
    print("timing marks of the last run (ms since the quit was asked):")
    for mark in quit_marks:
        print(f"  {' '.join(mark.split()[1:-1])}: {float(mark.split()[-1]) - first:.1f}")
EOF
