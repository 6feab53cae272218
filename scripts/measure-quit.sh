#!/usr/bin/env bash
# Measures, from outside, Ctrl+Q to the end of the program's process: the program started on fresh
# folders (the first-run window finished), Settings opened by a second launch and given the keys by
# the window manager, a moment left for start-up's work to end, then Ctrl+Q pressed through XTest
# (the moment of the press is taken as the keys go out). Run it under scripts/with-xvfb.sh. Prints
# the p50 with the machine's load; with TESSARUNE_TIMING=1 the quit's timing marks of the last run.
# With "edit" as the third argument, Ctrl+Q follows an edit at once: an item's title typed into its
# field (found over the accessibility bus, as a screen reader finds it), still inside the field's save
# delay; each run then checks that the store holds the new title.
# Usage: scripts/measure-quit.sh [build-folder] [runs] [edit]
set -euo pipefail
# On a desktop the session bus is there before any program: without one, the first use of the bus
# would start one on the spot (D-Bus autolaunch) and count its start-up as the program's.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
runs=${2:-10}
mode=${3:-idle}
program=$(realpath "$build/tessarune")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset TESSARUNE_QUIET_LOG QT_QPA_PLATFORM
python3 - "$program" "$work" "$runs" "$mode" <<'EOF'
import ctypes, glob, os, sqlite3, statistics, subprocess, sys, tempfile, threading, time

program, work, runs, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
marker = "quit-right-after-edit"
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

# Where a named element of the program is on the screen, read over the accessibility bus by Debian's
# python3 (pyatspi): prints the middle of the first showing one.
LOCATE = r"""
import sys, time, pyatspi
role, name = sys.argv[1], sys.argv[2]
def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRoleName() == role and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), depth + 1)
            if found:
                return found
    except Exception:
        pass
    return None
end = time.time() + 30
while time.time() < end:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Tessarune":
            app.clearCache()
            found = find(app)
            if found:
                x, y, w, h = found
                print(x + w // 2, y + h // 2)
                sys.exit(0)
    time.sleep(0.2)
sys.exit(2)
"""

def locate(role, name):
    result = subprocess.run(["/usr/bin/python3", "-c", LOCATE, role, name], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{role} {name} not found over the accessibility bus")
    return result.stdout.split()

def click(x, y):
    subprocess.run(["xdotool", "mousemove", x, y, "click", "1"], check=True)

def stored_title(data_home):
    found = False
    for path in glob.glob(os.path.join(data_home, "**", "menus.store"), recursive=True):
        with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as store:
            for (table,) in store.execute("SELECT name FROM sqlite_master WHERE type = 'table'"):
                for row in store.execute(f'SELECT * FROM "{table}"'):
                    found = found or any(marker in str(value) for value in row)
    return found

def type_title():
    # The main menu's "コピー" item, then its title field in the inspector, all of it typed over.
    click(*locate("push button", "コピー"))
    click(*locate("text", "タイトル"))
    subprocess.run(["xdotool", "key", "--delay", "30", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", marker], check=True)

def quit_once():
    root = tempfile.mkdtemp(dir=work)
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(root, name.lower())
        os.makedirs(env[name])
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune", "Tessarune.json"), "w") as settings:
        settings.write('{"hasFinishedOnboarding": true}')
    if mode == "edit":
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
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
        if mode == "edit":
            type_title()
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
    if mode == "edit" and not stored_title(env["XDG_DATA_HOME"]):
        sys.exit("the title typed just before the quit is not in the store")
    return elapsed, marks

figures, loads, marks = [], [], []
for run in range(runs):
    loads.append(os.getloadavg()[0])
    elapsed, marks = quit_once()
    figures.append(elapsed)
print(f"runs: {runs}, load average {min(loads):.1f}-{max(loads):.1f}")
print(f"Ctrl+Q to process end, Settings open{', right after an edit' if mode == 'edit' else ''}: p50 {statistics.median(figures):.1f} ms "
      f"(min {min(figures):.1f}, max {max(figures):.1f})")
quit_names = ("quit asked", "loop ended", "shell gone", "root gone", "application gone")
quit_marks = [mark for mark in marks if " ".join(mark.split()[1:-1]) in quit_names]
if quit_marks:
    first = float(quit_marks[0].split()[-1])
    print("timing marks of the last run (ms since the quit was asked):")
    for mark in quit_marks:
        print(f"  {' '.join(mark.split()[1:-1])}: {float(mark.split()[-1]) - first:.1f}")
EOF
