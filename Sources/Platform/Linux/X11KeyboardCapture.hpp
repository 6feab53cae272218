#pragma once

#include "Platform/KeyboardCapture.hpp"
#include "Platform/Linux/KeyboardHolder.hpp"

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <set>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tessarune {

class GlobalKeyGrabs;
class X11Connection;

// An active grab of the whole keyboard on the program's X connection. Characters come from the
// keyboard's own layout through xkbcommon, with Shift as the only modifier applied. Key combinations
// bound in `triggers` are left to their grab table. The server drops the grab by itself when the
// connection ends, so a process that dies never leaves the keyboard taken.
// The grab outlives stop() while keys pressed under it are down (X gives a key's release to whoever
// has the keyboard when it comes up): the server's key state is read every drainPollMs in case a
// release never comes, and after drainLimitMs the keyboard goes back whatever is still down.
// Keys posted on the same connection while the keyboard is taken pass by it (KeyboardHolder): they
// reach the focused window, and a taken key's release stays this capture's.
class X11KeyboardCapture final : public QObject,
                                 public KeyboardCapture,
                                 public KeyStateReader,
                                 public KeyboardHolder {
    Q_OBJECT
public:
    X11KeyboardCapture(std::shared_ptr<X11Connection> connection, const GlobalKeyGrabs* triggers,
                       QObject* parent = nullptr);
    ~X11KeyboardCapture() override;

    bool start(Handler handler, KeyboardCaptureOptions options = {}) override;
    void prepare() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    bool isHoldingTakenKeys() const override { return m_draining; }

    static constexpr int drainPollMs = 100;
    static constexpr int drainLimitMs = 5000;

    bool isKeyDown(std::uint16_t macKeyCode) override;

    bool giveBackForPost() override;
    void takeBackAfterPost() override;

private:
    // The whole keyboard asked for, the answer not awaited.
    xcb_grab_keyboard_cookie_t askForKeyboard();
    void handleEvent(const xcb_generic_event_t* event);
    // Keeps the grab, with no handler, until the taken keys are up.
    void beginDrain();
    void forgetKeysUp();
    // Forgets the taken keys the server has up; false when it cannot tell.
    bool dropKeysUp();
    // Ends a drain, giving the keyboard back unless a new start took it over.
    void endDrain(bool ungrab);
    void ungrab();
    void loadKeymap();
    QString charactersOf(xcb_keycode_t keycode, std::uint16_t state) const;

    std::shared_ptr<X11Connection> m_connection;
    const GlobalKeyGrabs* m_triggers;
    Handler m_handler;
    KeyboardCaptureOptions m_options;
    bool m_running = false;
    bool m_draining = false;
    // Keys pressed under the grab whose release has not come yet.
    std::set<xcb_keycode_t> m_taken;
    QTimer m_drainPoll;
    QTimer m_drainLimit;
    std::optional<xcb_grab_keyboard_cookie_t> m_prepared;
    // What a post has had given back: the grab itself, or a prepared request for it.
    enum class HandedBack { nothing, grab, request };
    HandedBack m_handedBack = HandedBack::nothing;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};

} // namespace tessarune
