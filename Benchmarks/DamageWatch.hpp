#pragma once

#include <QGuiApplication>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tessarune::bench {

// The live latency benchmarks need the program's own display: X11 through Qt's xcb platform.
inline bool haveX11Display() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QStringLiteral("xcb");
}

// A second client watching a window for drawing, as a compositor would. Without a compositor the
// X server reports the whole window damaged at every map of a 32-bit window, before its client has
// drawn anything: that report is skipped, and the next drawing counts as the first frame.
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
        // Every drawing reports, not only the first one after a subtract.
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        m_skipMapReport = !compositorRunning();
        sync();
    }
    ~DamageWatch() { xcb_disconnect(m_connection); }

    bool isAvailable() const { return m_damage != 0; }
    bool skipsMapReport() const { return m_skipMapReport; }

    // Forgets what was drawn so far; the window is about to be mapped.
    void reset() {
        sync();
        drain();
        m_drawn = false;
        m_mapReportPending = m_skipMapReport;
    }
    // Forgets what was drawn so far; the window is mapped already and stays so.
    void resetMapped() {
        sync();
        drain();
        m_drawn = false;
        m_mapReportPending = false;
    }
    // Whether drawing was reported since the last reset (past the map's own report).
    bool drawn() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == m_eventBase + XCB_DAMAGE_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                // A report of several rectangles flags all but its last one.
                const bool more = (notify->level & 0x80) != 0;
                if (m_mapReportPending) {
                    m_mapReportPending = more;
                } else {
                    m_drawn = true;
                }
            }
            free(event);
        }
        return m_drawn;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            free(event);
        }
    }
    bool compositorRunning() {
        int screen = 0;
        const char* display = std::getenv("DISPLAY");
        if (const char* dot = display != nullptr ? std::strrchr(display, '.') : nullptr) {
            screen = std::atoi(dot + 1);
        }
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        auto* atom = xcb_intern_atom_reply(m_connection,
                                           xcb_intern_atom(m_connection, 1, std::uint16_t(name.size()), name.c_str()),
                                           nullptr);
        bool running = false;
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            auto* owner = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom),
                                                        nullptr);
            running = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
            free(owner);
        }
        free(atom);
        return running;
    }

    xcb_connection_t* m_connection;
    std::uint8_t m_eventBase = 0;
    xcb_damage_damage_t m_damage = 0;
    bool m_skipMapReport = false;
    bool m_mapReportPending = false;
    bool m_drawn = false;
};

} // namespace tessarune::bench
