#pragma once

#include "Live/LiveSupport.hpp"
#include "Platform/Linux/XcbXkb.hpp"

#include <optional>
#include <utility>

namespace tessarune::live {

// The display's clock and its repeat timing, read by a client of its own.
class ServerClock {
public:
    ServerClock() {
        xcb_connection_t* c = m_client.xcb();
        m_window = xcb_generate_id(c);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, m_window, m_client.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_client.sync();
    }

    // The server's time now: that of a property change made on a window of this client.
    std::optional<xcb_timestamp_t> now() {
        xcb_connection_t* c = m_client.xcb();
        xcb_change_property(c, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t*>(event)->window == m_window;
            const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            free(event);
            if (ours) {
                return time;
            }
        }
        return std::nullopt;
    }

    // How long a key is held before the server repeats it, and then between repeats (ms).
    std::optional<std::pair<int, int>> repeatTiming() {
        xcb_connection_t* c = m_client.xcb();
        free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        auto* controls = xcb_xkb_get_controls_reply(c, xcb_xkb_get_controls(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        std::optional<std::pair<int, int>> timing;
        if (controls != nullptr) {
            timing = std::pair<int, int>(controls->repeatDelay, controls->repeatInterval);
        }
        free(controls);
        return timing;
    }

private:
    OtherClient m_client;
    xcb_window_t m_window = 0;
};

// Holds `keycode` down through `input` until the server has repeated it `repeats` times by its own
// delay and interval (as its clock tells), then lets it go: a finger on the key, not a tap.
inline bool holdKey(OtherClient& input, xcb_keycode_t keycode, int repeats) {
    ServerClock clock;
    const std::optional<std::pair<int, int>> timing = clock.repeatTiming();
    input.fakeKey(XCB_KEY_PRESS, keycode);
    const std::optional<xcb_timestamp_t> pressed = clock.now();
    bool held = false;
    if (timing && pressed) {
        const auto span = xcb_timestamp_t(timing->first + repeats * timing->second);
        held = waitUntil([&] {
            const std::optional<xcb_timestamp_t> now = clock.now();
            return now && xcb_timestamp_t(*now - *pressed) > span; // the server's clock may wrap
        });
    }
    input.fakeKey(XCB_KEY_RELEASE, keycode);
    return held;
}

} // namespace tessarune::live
