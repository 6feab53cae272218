// A user pressing the hotkey from the moment a program starts: execs the command, presses
// Ctrl+Shift+Space through XTest every 20 ms, and prints "ring <ms>" once a window of the ring's
// size (624 x 624, bypassing the window manager) draws while mapped on the screen, counted from
// just before the exec, then "exec <ms>", the exec's moment on the monotonic clock (the program's
// timing marks read on it). Drawing is what the X server reports through Damage, as a compositor would
// see it; without a compositor the server's own report at each map of a 32-bit window is skipped.
// The command's output goes on to this program's stderr. Exit status 1 when no ring came in time.
// Usage: first-ring-probe <limit-ms> <command> [arguments...]
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <linux/input-event-codes.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ringSize = 624;
constexpr int pressEveryMs = 20;
// X key codes are the kernel's plus 8.
constexpr xcb_keycode_t controlKey = KEY_LEFTCTRL + 8, shiftKey = KEY_LEFTSHIFT + 8, spaceKey = KEY_SPACE + 8;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool compositorRunning(xcb_connection_t* c, int screen) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.c_str()), nullptr);
    bool running = false;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        running = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    return running;
}

void press(xcb_connection_t* c) {
    for (const xcb_keycode_t key : {controlKey, shiftKey, spaceKey}) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    for (const xcb_keycode_t key : {spaceKey, shiftKey, controlKey}) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    xcb_flush(c);
}

// The ring's window as this client last heard of it.
struct Ring {
    xcb_window_t window = XCB_WINDOW_NONE;
    int x = 0, y = 0;
    bool mapped = false;
    bool mapReportPending = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <limit-ms> <command> [arguments...]\n", argv[0]);
        return 2;
    }
    const double limitMs = std::atof(argv[1]);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first-ring-probe: no X display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &events);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (damage == nullptr || !damage->present) {
        std::fprintf(stderr, "first-ring-probe: the display has no Damage extension\n");
        return 2;
    }
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const bool skipMapReport = !compositorRunning(c, screenNumber);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[2], argv + 2);
        std::perror("first-ring-probe: exec");
        _exit(127);
    }

    Ring ring;
    double shownMs = -1;
    int presses = 0;
    Clock::time_point nextPress = start;
    const auto onScreen = [&] {
        return ring.mapped && ring.x + ringSize > 0 && ring.y + ringSize > 0 && ring.x < screen->width_in_pixels
               && ring.y < screen->height_in_pixels;
    };
    while (shownMs < 0 && msSince(start) < limitMs) {
        if (Clock::now() >= nextPress) {
            press(c);
            ++presses;
            nextPress += std::chrono::milliseconds(pressEveryMs);
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextPress - Clock::now()).count();
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, int(std::max<long>(0, std::min<long>(wait, 5))));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (ring.window == XCB_WINDOW_NONE && created->override_redirect && created->width == ringSize
                    && created->height == ringSize) {
                    ring.window = created->window;
                    ring.x = created->x;
                    ring.y = created->y;
                    xcb_damage_create(c, xcb_generate_id(c), ring.window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                    xcb_flush(c);
                }
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (configured->window == ring.window) {
                    ring.x = configured->x;
                    ring.y = configured->y;
                }
            } else if (type == XCB_MAP_NOTIFY) {
                if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == ring.window) {
                    ring.mapped = true;
                    ring.mapReportPending = skipMapReport;
                }
            } else if (type == XCB_UNMAP_NOTIFY) {
                if (reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == ring.window) {
                    ring.mapped = false;
                }
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (notify->drawable == ring.window) {
                    // A report of several rectangles flags all but its last one.
                    const bool more = (notify->level & 0x80) != 0;
                    if (ring.mapReportPending) {
                        ring.mapReportPending = more;
                    } else if (onScreen()) {
                        shownMs = msSince(start);
                    }
                }
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            break;
        }
    }
    kill(child, SIGTERM);
    int status = 0;
    const Clock::time_point ending = Clock::now();
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (msSince(ending) > 10000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(10000);
    }
    xcb_disconnect(c);
    if (shownMs < 0) {
        std::printf("no ring within %.0f ms (%d presses)\n", limitMs, presses);
        return 1;
    }
    // The exec's moment on the monotonic clock, against which the program's timing marks read.
    std::printf("ring %.1f exec %.1f\n", shownMs,
                std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
    return 0;
}
