#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace tessarune::bench {

// A second client watching the panel's window for drawing.
class DamageWatch {
public:
    explicit DamageWatch(std::uint32_t window) : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (extension == nullptr || !extension->present) {
            return;
        }
        m_eventBase = extension->first_event;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~DamageWatch() { xcb_disconnect(m_connection); }

    bool isAvailable() const { return m_damage != 0; }

    // Forgets what was drawn so far, so that the next drawing reports again.
    void reset() {
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        drain();
    }
    // Whether drawing was reported since the last reset.
    bool drawn() {
        bool seen = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            seen = seen || (event->response_type & 0x7f) == m_eventBase + XCB_DAMAGE_NOTIFY;
            free(event);
        }
        return seen;
    }

private:
    void drain() { drawn(); }

    xcb_connection_t* m_connection;
    std::uint8_t m_eventBase = 0;
    xcb_damage_damage_t m_damage = 0;
};

} // namespace tessarune::bench
