#pragma once

#include "Platform/KeyCodeMap.hpp"
#include "Platform/WindowSystem.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace tessarune::live {

// The started program ends with the test process, also when the test process is killed (a ctest
// time-out) and its own clean-up never runs.
inline void endWithTheTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    return test::spinUntil(condition, timeoutMs);
}

// Lets the event loop run for a fixed time. Only for proving that nothing happens in that time:
// anything that is expected to happen is waited for with waitUntil.
inline void pump(int ms) {
    waitUntil([] { return false; }, ms);
}

// Runs the event loop until `grab` gives the same image twice, `gapMs` or more apart: what it shows
// has stopped moving (fades, springs and reveals have settled into a still frame).
inline bool waitUntilStill(const std::function<QImage()>& grab, int gapMs = 50, int timeoutMs = 60000) {
    QImage previous = grab();
    QElapsedTimer since;
    since.start();
    return waitUntil(
        [&] {
            if (since.elapsed() < gapMs) {
                return false;
            }
            QImage current = grab();
            const bool still = current == previous;
            previous = std::move(current);
            since.restart();
            return still;
        },
        timeoutMs);
}

// The X keycode of the key a Mac key code names on this display's keyboard (0 when it has none).
inline xcb_keycode_t key(std::uint16_t macKeyCode) {
    return KeyCodeMap::xKeycode(macKeyCode).value_or(0);
}

// A second, plain client of the display: stands for another application.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    xcb_connection_t* xcb() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    // Presses or releases a key as a keyboard would (through XTest) and waits until the server has it.
    void fakeKey(std::uint8_t type, xcb_keycode_t keycode) {
        queueKey(type, keycode);
        sync();
    }
    // The same, left in the connection's buffer until the next sync() sends it.
    void queueKey(std::uint8_t type, xcb_keycode_t keycode) {
        xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    // X keycodes pressed in order, then released in reverse, as fingers type a combination. They
    // reach the server in one write: a busy machine could otherwise stall this process between a
    // press and its release past the server's repeat delay (660 ms), and the held key would repeat.
    void tap(const std::vector<xcb_keycode_t>& keycodes) {
        for (const xcb_keycode_t keycode : keycodes) {
            queueKey(XCB_KEY_PRESS, keycode);
        }
        for (auto keycode = keycodes.rbegin(); keycode != keycodes.rend(); ++keycode) {
            queueKey(XCB_KEY_RELEASE, *keycode);
        }
        sync();
    }
    bool keyIsDown(xcb_keycode_t keycode) {
        auto* reply = xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
        const bool down = reply != nullptr && (reply->keys[keycode / 8] & (1u << (keycode % 8))) != 0;
        free(reply);
        return down;
    }
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }
    // Whether another client holds the keys in a grab of its own. Asked by trying to grab them: a grab
    // this client gets is released at once.
    bool keysGrabbedElsewhere() {
        auto* reply = xcb_grab_keyboard_reply(
            m_connection,
            xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        return heldElsewhere(reply, [this] { xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME); });
    }
    // Where the server has `window`'s top-left corner on the screen now. A window manager that moves
    // a window may tell the window itself only when the move ends.
    std::optional<QPoint> screenPosition(xcb_window_t window) {
        auto* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        std::optional<QPoint> at;
        if (reply != nullptr) {
            at = QPoint(reply->dst_x, reply->dst_y);
        }
        free(reply);
        return at;
    }
    // The window a WINDOW property of `window` names; none when it is not set (or the window is gone).
    std::optional<xcb_window_t> windowProperty(xcb_window_t window, const char* name) {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_ATOM_WINDOW, 0, 1), nullptr);
        std::optional<xcb_window_t> value;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
            value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        }
        free(reply);
        return value;
    }
    // The window the window manager names active; none without a manager that says. The manager may
    // leave the name of a window that is gone, whose id a later client's window can then have; only
    // a window it manages now counts.
    std::optional<xcb_window_t> activeWindow() {
        const std::optional<xcb_window_t> active = windowProperty(m_root, "_NET_ACTIVE_WINDOW");
        if (!active || *active == XCB_WINDOW_NONE) {
            return active;
        }
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        bool managed = false;
        if (reply != nullptr) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
            managed = std::find(windows, windows + count, *active) != windows + count;
        }
        free(reply);
        return managed ? active : std::optional<xcb_window_t>(XCB_WINDOW_NONE);
    }
    // Whether `window` is one of the windows under the pointer, from the top-level one down: what
    // a click there reaches first, as the server has it now.
    bool pointerIsIn(xcb_window_t window) {
        xcb_window_t at = m_root;
        for (int depth = 0; depth < 16; ++depth) {
            auto* reply = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, at), nullptr);
            const xcb_window_t child = reply != nullptr ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
            free(reply);
            if (child == XCB_WINDOW_NONE) {
                return false;
            }
            if (child == window) {
                return true;
            }
            at = child;
        }
        return false;
    }
    // The process a window names as its own (_NET_WM_PID); none when it names none or is gone.
    std::optional<std::uint32_t> windowPid(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<std::uint32_t> pid;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
            pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        }
        free(reply);
        return pid;
    }
    // What a test that waited in vain for a window to become active needs to know of the display: the
    // window named active and whose it is, a button held down, the keys grabbed by another client.
    QString describe() {
        const std::optional<xcb_window_t> active = activeWindow();
        const std::optional<std::uint32_t> pid =
            active && *active != XCB_WINDOW_NONE ? windowPid(*active) : std::nullopt;
        auto* pointer = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const std::uint16_t buttons = pointer != nullptr ? (pointer->mask & 0x1f00) >> 8 : 0;
        free(pointer);
        return QStringLiteral("active window %1 of pid %2; buttons down %3; keys grabbed elsewhere %4")
            .arg(active ? QString::number(*active, 16) : QStringLiteral("none"))
            .arg(pid ? QString::number(*pid) : QStringLiteral("none"))
            .arg(buttons)
            .arg(keysGrabbedElsewhere() ? QStringLiteral("yes") : QStringLiteral("no"));
    }

private:
    // Whether a grab was refused because another client holds it; one granted is ended at once.
    template <typename Reply, typename Release>
    bool heldElsewhere(Reply* reply, Release release) {
        const bool elsewhere = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS) {
            release();
            sync();
        }
        free(reply);
        return elsewhere;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

// A mark sent through the server to a window of this process: the server hands it over after every
// event it queued for the process before, so once the process has read the mark it has read those.
// A window manager may hold input back first: it takes a click on a window it manages in a grab of
// its own, focuses and raises the window, and only then lets the server hand the click on. So the
// mark waits for a round trip through the manager (a request for frame extents, answered with a
// property on a private window): the manager answers it only after the input it was handed before.
class InputMark : public QAbstractNativeEventFilter {
public:
    InputMark()
        : m_connection(m_client.xcb()), m_root(m_client.root()), m_atom(m_client.atom("TESSARUNE_TEST_INPUT_MARK")),
          m_frameExtents(m_client.atom("_NET_FRAME_EXTENTS")),
          m_requestFrameExtents(m_client.atom("_NET_REQUEST_FRAME_EXTENTS")), m_probe(xcb_generate_id(m_connection)) {
        const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_probe, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &propertyChanges);
        m_client.sync();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    InputMark(const InputMark&) = delete;
    InputMark& operator=(const InputMark&) = delete;

    // Waits until the window manager has dealt with the input the server handed it so far; at once
    // without a manager that answers frame extents. The wait runs the event loop, where a click may
    // take input in again (a menu's own loop): the answers are counted, so an inner wait that reads
    // the outer one's answer leaves the outer one an answer that proves as much, its own.
    bool passWindowManager() {
        if (!managerAnswersFrameExtents()) {
            return true;
        }
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = m_probe;
        request.type = m_requestFrameExtents;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(m_connection);
        // Any answer to this request or a later one comes after the manager has read what came before.
        const std::uint64_t asked = ++m_asked;
        return test::spinUntil(
            [&] {
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                        if (change->atom == m_frameExtents && change->state == XCB_PROPERTY_NEW_VALUE) {
                            ++m_answered;
                        }
                    }
                    free(event);
                }
                return m_answered >= asked;
            },
            60000);
    }

    // Sends a mark to `window` (of this process) and waits until this process has read it.
    bool passThrough(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_atom;
        message.data.data32[0] = ++m_sent;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        m_client.sync();
        return test::spinUntil([&] { return m_read == m_sent; }, 60000);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->type != m_atom) {
            return false;
        }
        m_read = client->data.data32[0];
        return true;
    }

private:
    // Whether a window manager runs (its check window is still there and names itself) and says it
    // answers frame extents. Read each time: the manager may have gone or been replaced.
    bool managerAnswersFrameExtents() {
        const std::optional<xcb_window_t> check = m_client.windowProperty(m_root, "_NET_SUPPORTING_WM_CHECK");
        if (!check || m_client.windowProperty(*check, "_NET_SUPPORTING_WM_CHECK") != check) {
            return false;
        }
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, m_client.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
            nullptr);
        bool answers = false;
        if (reply != nullptr) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            answers = std::find(atoms, atoms + count, m_requestFrameExtents) != atoms + count;
        }
        free(reply);
        return answers;
    }

    OtherClient m_client;
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_atom;
    xcb_atom_t m_frameExtents;
    xcb_atom_t m_requestFrameExtents;
    xcb_window_t m_probe; // a private window the manager answers on
    std::uint32_t m_sent = 0;
    std::uint32_t m_read = 0;
    std::uint64_t m_asked = 0;    // frame-extent requests sent
    std::uint64_t m_answered = 0; // answers read, in the order the requests went
};

// Lets this process take in the input the server has sent it so far (a click or keys just sent
// through XTest, once the sender has synced): the window manager passes on what it held, a mark sent
// after that is waited for, then what came before it is handed to the widgets. What a widget does on a
// later turn of the loop (a queued signal, a popup closing) is for the caller to wait for. With no
// window of its own, the process has nothing to take in; input aimed at another process has then at
// least been handed to it, and what that process makes of it is for the caller to wait for. A round
// trip that never comes back fails the test: what follows would check input that was not there yet.
inline void takeInInput() {
    static InputMark mark;
    if (!mark.passWindowManager()) {
        ADD_FAILURE() << "the window manager never answered: the input sent may still be held";
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr) {
            if (!mark.passThrough(xcb_window_t(window->winId()))) {
                ADD_FAILURE() << "the mark sent after the input never came back";
            }
            break;
        }
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Moves the pointer as a hand would (through the server) and waits until the program sees it there.
inline bool warpPointer(OtherClient& input, QPoint to) {
    xcb_warp_pointer(input.xcb(), XCB_WINDOW_NONE, input.root(), 0, 0, 0, 0, std::int16_t(to.x()), std::int16_t(to.y()));
    input.sync();
    return waitUntil([&] { return QCursor::pos() == to; });
}

// A left click at `at` through XTest, taken in (see takeInInput) when it is aimed at this process; what
// it does in another process is for the caller to wait for.
inline bool clickAt(OtherClient& input, QPoint at) {
    if (!warpPointer(input, at)) {
        return false;
    }
    xcb_test_fake_input(input.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(input.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    input.sync();
    takeInInput();
    return true;
}

// A left click at `local` in a widget of this process, where the widget is now, taken in as clickAt's
// is. A list rebuilt just before places its rows on the next layout pass, so that pass runs first. A
// window closed just before (a sheet, a popup) stays on the screen until the server and the window
// manager have taken it away, and would take the click: it is pressed once the widget's own window is
// the one under the pointer. False when the pointer never gets there or another window stays over it.
inline bool clickOn(OtherClient& input, QWidget* widget, QPoint local) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint at = widget->mapToGlobal(local);
    const auto window = xcb_window_t(widget->window()->winId());
    return warpPointer(input, at) && waitUntil([&] { return input.pointerIsIn(window); }) && clickAt(input, at);
}

// How dragByHand ends: when `over` is set, the hand stays at the end of the way with the button down
// until it holds (and `whileOver` runs then), as an eye checks the target before letting go.
struct DragEnd {
    std::function<bool()> over;
    std::function<void()> whileOver;
};

// A left-button drag through XTest from `from` to `to`, as a hand makes it: the button goes down once
// the window at `from` is the one under the pointer, the pointer moves in steps and the button goes up
// at `to`. Moves that queue up while the program is busy would reach the widgets merged into one, a
// move no hand at a human pace makes (a list view starts its drag on its second move), so the toolkit
// merges none while the button is down. A drag, once started, runs its own event loop until the button
// goes up: the steps come from a timer, which fires in that loop too. Returns once the button is up
// and the program has taken that in; false when the pointer never got over `from`'s window (nothing is
// pressed then) or `end.over` never held (the button goes up all the same).
inline bool dragByHand(OtherClient& input, QPoint from, QPoint to, const DragEnd& end = {}, int steps = 12) {
    if (!warpPointer(input, from)) {
        return false;
    }
    if (QWidget* window = QApplication::topLevelAt(from)) {
        const auto id = xcb_window_t(window->winId());
        if (!waitUntil([&] { return input.pointerIsIn(id); })) {
            return false;
        }
    }
    const bool compressing = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    const auto button = [&](std::uint8_t type) {
        xcb_test_fake_input(input.xcb(), type, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        input.sync();
    };
    button(XCB_BUTTON_PRESS);
    takeInInput();

    int step = 0;
    bool up = false;
    bool overHeld = !end.over;
    QElapsedTimer atTheEnd;
    QTimer hand;
    hand.setInterval(10); // a hand's pace; the moves arrive in order at any pace
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (step < steps) {
            ++step;
            const QPoint at = from + (to - from) * step / steps;
            xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(at.x()),
                                std::int16_t(at.y()), 0);
            input.sync();
            return;
        }
        if (!overHeld) {
            if (!atTheEnd.isValid()) {
                atTheEnd.start();
            }
            overHeld = end.over();
            if (!overHeld && atTheEnd.elapsed() < 60000) {
                return;
            }
            if (overHeld && end.whileOver) {
                end.whileOver();
            }
        }
        hand.stop();
        button(XCB_BUTTON_RELEASE);
        up = true;
    });
    hand.start();
    waitUntil([&] { return up; }, 120000);
    if (!up) {
        hand.stop();
        button(XCB_BUTTON_RELEASE);
    }
    takeInInput();
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, compressing);
    return up && overHeld;
}

// A top-level window of "another application": its own connection, class and pid (by default ours).
class ProbeWindow {
public:
    explicit ProbeWindow(OtherClient& client, const QByteArray& instance, const QByteArray& wmClass,
                         std::uint32_t pid = static_cast<std::uint32_t>(getpid()))
        : m_client(client) {
        xcb_connection_t* c = client.xcb();
        m_window = xcb_generate_id(c);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const QByteArray classHint = instance + '\0' + wmClass + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(classHint.size()), classHint.constData());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, client.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        const std::array<std::uint32_t, 9> hints{1, 1, 0, 0, 0, 0, 0, 0, 0}; // input hint: takes focus
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints.data());
        xcb_map_window(c, m_window);
        client.sync();
    }
    ~ProbeWindow() {
        xcb_destroy_window(m_client.xcb(), m_window);
        m_client.sync();
    }

    xcb_window_t id() const { return m_window; }

private:
    OtherClient& m_client;
    xcb_window_t m_window;
};

// Waits until the window is active and answers what activeWindow() said then (focus may move on).
inline std::optional<WindowInfo> awaitActive(WindowSystem& windows, std::uint64_t id) {
    std::optional<WindowInfo> active;
    waitUntil([&] {
        active = windows.activeWindow();
        return active && active->id == id;
    });
    return active && active->id == id ? active : std::nullopt;
}

// A focused window that records the keys it receives.
class KeyRecorder : public QWidget {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool press;
    };
    std::vector<Key> keys;

    KeyRecorder() {
        setFocusPolicy(Qt::StrongFocus);
        resize(240, 120);
    }

    int count(int key, bool press) const {
        return static_cast<int>(std::count_if(keys.begin(), keys.end(),
                                              [&](const Key& k) { return k.key == key && k.press == press; }));
    }
    // The Ctrl, Shift, Alt and Meta held with the first press of `key`.
    Qt::KeyboardModifiers firstPressModifiers(int key) const {
        const auto sent = std::find_if(keys.begin(), keys.end(), [key](const Key& k) { return k.key == key && k.press; });
        return sent == keys.end()
                   ? Qt::KeyboardModifiers()
                   : sent->modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back({event->key(), event->modifiers(), true}); }
    void keyReleaseEvent(QKeyEvent* event) override { keys.push_back({event->key(), event->modifiers(), false}); }
};

// Real pointer and key input through XTest from a client of its own.
class LiveInput {
public:
    void warpPointer(QPoint to) {
        if (!live::warpPointer(m_client, to)) {
            ADD_FAILURE() << "the pointer never reached " << to.x() << "," << to.y();
        }
    }
    // A left click, taken in as clickAt's is.
    void click(QPoint at) {
        warpPointer(at);
        xcb_test_fake_input(m_client.xcb(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(m_client.xcb(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        m_client.sync();
        takeInInput();
    }
    // A click on a widget of this process, as clickOn makes it.
    void click(QWidget* widget) { click(widget, widget->rect().center()); }
    void click(QWidget* widget, QPoint local) {
        if (!clickOn(m_client, widget, local)) {
            ADD_FAILURE() << "no click reached " << qPrintable(widget->objectName());
        }
    }
    // A tap of the X keycodes, as OtherClient::tap sends it, taken in as a click is.
    void chord(const std::vector<xcb_keycode_t>& keycodes) {
        m_client.tap(keycodes);
        takeInInput();
    }
    OtherClient& client() { return m_client; }

private:
    OtherClient m_client;
};

// Once `field` has the focus (a dialog gives it when it opens), Ctrl+A, and waits until its whole text
// is selected. What is typed next replaces the text.
inline bool selectAllOnceFocused(LiveInput& input, QLineEdit& field) {
    if (!waitUntil([&] { return field.hasFocus(); })) {
        return false;
    }
    input.chord({key(test::macKeys::macCommand), key(test::macKeys::macA)}); // Ctrl+A
    return waitUntil([&] { return field.hasFocus() && field.selectedText() == field.text(); });
}

// The same after a click on `field`.
inline bool focusAndSelectAll(LiveInput& input, QLineEdit& field) {
    input.click(&field);
    return selectAllOnceFocused(input, field);
}

// Waits until the (shown) window is on the screen where the program has it. The window manager
// places a new window and the program hears where a moment after it is exposed: a point taken from
// the widget before then can miss it.
inline bool waitExposed(QWidget& window) {
    OtherClient server;
    return waitUntil([&] {
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
            return false;
        }
        QWidget* top = window.window();
        return server.screenPosition(xcb_window_t(top->winId())) == top->mapToGlobal(QPoint(0, 0));
    });
}

// What the screen shows in `area` once it has stopped moving (a repaint, a fade). A screen that never
// stops fails the test.
inline QImage stillScreen(const QRect& area) {
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    if (!waitUntilStill(grab)) {
        ADD_FAILURE() << "the screen never stood still in " << area.x() << "," << area.y() << " " << area.width() << "x"
                      << area.height();
    }
    return grab();
}

// The window as the user sees it on the screen, saved under `path`.
inline bool screenshotTo(QWidget& widget, const QString& path) {
    const QRect frame = widget.frameGeometry();
    const QImage image = stillScreen(frame);
    return image.size() == frame.size() && image.save(path);
}

// Shows the widget and waits until it has the keyboard focus and the window manager names it the
// active window. The manager says so a moment after the focus moves; a program that asks in between
// (the ring, taking the window in front as its target) still hears of the window before.
inline bool showFocused(QWidget& widget) {
    widget.show();
    widget.activateWindow();
    widget.setFocus();
    if (!waitUntil([&] { return widget.isActiveWindow() && widget.hasFocus(); })) {
        return false;
    }
    OtherClient client;
    return waitUntil([&] {
        const std::optional<xcb_window_t> active = client.activeWindow();
        return !active || *active == widget.window()->winId();
    });
}

} // namespace tessarune::live
