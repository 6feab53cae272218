#pragma once

#include "Platform/KeyboardCapture.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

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
class X11KeyboardCapture final : public QObject, public KeyboardCapture, public KeyStateReader {
    Q_OBJECT
public:
    X11KeyboardCapture(std::shared_ptr<X11Connection> connection, const GlobalKeyGrabs* triggers,
                       QObject* parent = nullptr);
    ~X11KeyboardCapture() override;

    bool start(Handler handler, KeyboardCaptureOptions options = {}) override;
    void prepare() override;
    void stop() override;
    bool isRunning() const override { return m_running; }

    bool isKeyDown(std::uint16_t macKeyCode) override;

private:
    void handleEvent(const xcb_generic_event_t* event);
    void loadKeymap();
    QString charactersOf(xcb_keycode_t keycode, std::uint16_t state) const;

    std::shared_ptr<X11Connection> m_connection;
    const GlobalKeyGrabs* m_triggers;
    Handler m_handler;
    KeyboardCaptureOptions m_options;
    bool m_running = false;
    std::optional<xcb_grab_keyboard_cookie_t> m_prepared;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
};

} // namespace tessarune
