#!/usr/bin/env bash
# Measures, from outside, a second launch until the running copy's Settings window is first drawn
# (the X server's Damage on the root reports a drawing of the window's size): the first opening in
# a copy and later ones (each after the window was closed as its close button closes it). Each
# round starts the program afresh on folders of its own, the first-run window finished. Also reads
# the running copy's resident memory before the first opening, with the window open, and 10 s after
# it was closed. Run it under scripts/with-xvfb.sh. Prints the p50 of each.
# Usage: scripts/measure-settings-open.sh [build-folder] [rounds] [later-openings-per-round]
set -euo pipefail
# On a desktop the session bus is there before any program: without one, the first use of the bus
# would start one on the spot (D-Bus autolaunch) and count its start-up as the program's.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
build=${1:-build/release}
rounds=${2:-10}
later=${3:-3}
program=$(realpath "$build/tessarune")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/watch.cpp" <<'CPP'
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

// The Settings window: titled "Tessarune", at least its smallest size.
static void eachSettingsWindow(xcb_connection_t* c, xcb_window_t parent, xcb_atom_t name,
                               const std::function<void(xcb_window_t, bool)>& f) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* title = xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        if (title && geometry && attributes &&
            std::string(static_cast<char*>(xcb_get_property_value(title)), xcb_get_property_value_length(title)) == "Tessarune" &&
            geometry->width >= 900 && geometry->height >= 550) {
            f(children[i], attributes->map_state == XCB_MAP_STATE_VIEWABLE);
        }
        free(title);
        free(geometry);
        free(attributes);
        eachSettingsWindow(c, children[i], name, f);
    }
    free(tree);
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    xcb_atom_t a = reply ? reply->atom : 0;
    free(reply);
    return a;
}

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (argc > 1 && std::string(argv[1]) == "close") {
        // As the close button does: the window manager's protocol message.
        const xcb_atom_t name = atom(c, "_NET_WM_NAME"), protocols = atom(c, "WM_PROTOCOLS"), del = atom(c, "WM_DELETE_WINDOW");
        eachSettingsWindow(c, root, name, [&](xcb_window_t w, bool viewable) {
            if (!viewable) return;
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = w;
            event.type = protocols;
            event.data.data32[0] = del;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        });
        xcb_flush(c);
        for (int i = 0; i < 1000; ++i) {
            bool shown = false;
            eachSettingsWindow(c, root, name, [&](xcb_window_t, bool viewable) { shown = shown || viewable; });
            if (!shown) return 0;
            usleep(10000);
        }
        return 1;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_damage_damage_t d = xcb_generate_id(c);
    xcb_damage_create(c, d, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::puts("ready");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (notify->area.width >= 900 && notify->area.height >= 550 && notify->area.width < notify->geometry.width) {
                std::puts("drawn");
                std::fflush(stdout);
                free(event);
                return 0;
            }
        }
        free(event);
    }
    return 1;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++20 -O2 "$work/watch.cpp" -o "$work/watch" $(pkg-config --cflags --libs xcb xcb-damage)

unset TESSARUNE_QUIET_LOG QT_QPA_PLATFORM
python3 - "$program" "$work" "$rounds" "$later" <<'PY'
import os, selectors, signal, statistics, subprocess, sys, tempfile, time

program, work, rounds, later = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
watch = os.path.join(work, "watch")

def read_until(stream, marker, limit):
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    pending, start = b"", time.perf_counter()
    while time.perf_counter() - start < limit:
        if not selector.select(timeout=limit):
            break
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            break
        pending += chunk
        if marker in pending:
            return True
    return False

def rss(pid):
    """The resident memory of a process, in MiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0

def opening(env, while_open=None):
    """Milliseconds from a second launch's exec until the Settings window is drawn."""
    watcher = subprocess.Popen([watch], stdout=subprocess.PIPE)
    if not read_until(watcher.stdout, b"ready", 10):
        sys.exit("the watcher did not start")
    start = time.perf_counter()
    second = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not read_until(watcher.stdout, b"drawn", 30):
        sys.exit("the Settings window was not drawn")
    elapsed = (time.perf_counter() - start) * 1000
    second.wait(timeout=30)
    watcher.wait(timeout=10)
    if while_open:
        time.sleep(1)
        while_open()
    if subprocess.run([watch, "close"]).returncode != 0:
        sys.exit("the Settings window did not close")
    return elapsed

first, later_ones, before, opened, after = [], [], [], [], []
for _ in range(rounds):
    env = dict(os.environ)
    root = tempfile.mkdtemp(dir=work)
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(root, name.lower())
        os.makedirs(env[name], exist_ok=True)
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "Tessarune", "Tessarune.json"), "w") as f:
        f.write('{"hasFinishedOnboarding": true}')
    log_path = os.path.join(root, "log")
    with open(log_path, "wb") as log:
        running = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.perf_counter() + 30
    while b"TriggerRegistry active" not in open(log_path, "rb").read():
        if time.perf_counter() > deadline:
            sys.exit("the program did not start")
        time.sleep(0.02)
    time.sleep(1)  # its warm-up after the launch steps
    before.append(rss(running.pid))
    first.append(opening(env, lambda: opened.append(rss(running.pid))))
    time.sleep(10)
    after.append(rss(running.pid))
    for _ in range(later):
        time.sleep(0.5)
        later_ones.append(opening(env))
    running.send_signal(signal.SIGTERM)
    running.wait(timeout=10)

p50 = statistics.median
print(f"rounds: {rounds}, later openings per round: {later}")
for name, values in (("first opening", first), ("later opening", later_ones)):
    print(f"second launch to Settings drawn, {name + ':':14} p50 {p50(values):7.1f} ms  (min {min(values):.1f}, max {max(values):.1f})")
print(f"resident memory, p50: before the first opening {p50(before):.1f} MiB, open {p50(opened):.1f} MiB, "
      f"10 s after closing {p50(after):.1f} MiB")
PY
