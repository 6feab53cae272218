#include "Platform/Linux/EwmhWindowSystem.hpp"

#include "Platform/Linux/WindowProcessFacts.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <cstring>
#include <vector>

namespace tessarune {

namespace {

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    QByteArray bytes;
};

xcb_get_property_cookie_t requestProperty(X11Connection& connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, std::uint32_t maxLongs) {
    return xcb_get_property(connection.xcb(), 0, window, property, type, 0, maxLongs);
}

// `failures`: when given, an error is counted there instead of logged (a caller that reads many
// windows logs once for all of them). `failed`: when given, set to whether an error came.
std::optional<Property> takeProperty(X11Connection& connection, xcb_get_property_cookie_t cookie, const char* what,
                                     int* failures = nullptr, bool* failed = nullptr) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(connection.xcb(), cookie, &error);
    if (failed != nullptr) {
        *failed = error != nullptr;
    }
    if (failures != nullptr && error != nullptr) {
        ++*failures;
        std::free(error);
    } else {
        connection.takeError(error, what);
    }
    if (reply == nullptr) {
        return std::nullopt;
    }
    std::optional<Property> result;
    if (reply->type != XCB_ATOM_NONE) {
        result = Property{reply->type, reply->format,
                          QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                     xcb_get_property_value_length(reply))};
    }
    std::free(reply);
    return result;
}

std::optional<Property> readProperty(X11Connection& connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t maxLongs, const char* what) {
    if (!connection.isAvailable() || property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return takeProperty(connection, requestProperty(connection, window, property, type, maxLongs), what);
}

// The requests that describe one window, sent before any reply is awaited.
struct DescribeRequests {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_get_property_cookie_t pid{};
    xcb_get_property_cookie_t wmClass{};
    xcb_get_property_cookie_t machine{};
    std::optional<xcb_res_query_client_ids_cookie_t> client; // when the server tells its clients' pids
};

// The pid of the client that made `resource`, as the server knows it.
xcb_res_query_client_ids_cookie_t requestClientPid(X11Connection& connection, std::uint32_t resource) {
    const xcb_res_client_id_spec_t wanted{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return xcb_res_query_client_ids(connection.xcb(), 1, &wanted);
}

// `askClient`: the server's pid of the window's client is asked for in the same round trip, for a
// window that names none itself (xcalc, a Tk window).
DescribeRequests requestDescription(X11Connection& connection, xcb_window_t window, bool askClient) {
    DescribeRequests requests{window,
                              requestProperty(connection, window, connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1),
                              requestProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
                              requestProperty(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 64),
                              std::nullopt};
    if (askClient) {
        requests.client = requestClientPid(connection, window);
    }
    return requests;
}

// The server's pid of the client behind the window; none when it cannot tell (a client over TCP)
// or answers with an error.
std::optional<std::uint32_t> takeClientPid(X11Connection& connection,
                                           const std::optional<xcb_res_query_client_ids_cookie_t>& cookie) {
    if (!cookie) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_res_query_client_ids_reply(connection.xcb(), *cookie, &error);
    std::free(error); // no worse than a window that names no process: not worth a line per window
    if (reply == nullptr) {
        return std::nullopt;
    }
    const auto pid = WindowProcessFacts::localClientPid(reply, sizeof *reply + 4 * size_t(reply->length));
    std::free(reply);
    return pid;
}

const Logger& windowsLog() {
    static const Logger logger = AppLog::make(QStringLiteral("x11"));
    return logger;
}

const QByteArray& localHostName() {
    static const QByteArray name = [] {
        char buffer[256] = {};
        return ::gethostname(buffer, sizeof buffer - 1) == 0 ? QByteArray(buffer) : QByteArray();
    }();
    return name;
}

std::vector<std::uint32_t> cardinals(const std::optional<Property>& property) {
    std::vector<std::uint32_t> values;
    if (!property || property->format != 32) {
        return values;
    }
    values.resize(static_cast<size_t>(property->bytes.size()) / sizeof(std::uint32_t));
    if (values.empty()) {
        return values;
    }
    std::memcpy(values.data(), property->bytes.constData(), values.size() * sizeof(std::uint32_t));
    return values;
}

// `failures`: see takeProperty.
WindowInfo takeDescription(X11Connection& connection, const DescribeRequests& requests, int* failures = nullptr) {
    WindowInfo info;
    info.id = requests.window;
    bool gone = false;
    const auto pid = cardinals(takeProperty(connection, requests.pid, "GetProperty(_NET_WM_PID)", failures, &gone));
    const auto machine = takeProperty(connection, requests.machine, "GetProperty(WM_CLIENT_MACHINE)", failures);
    const std::optional<std::uint32_t> clientPid = takeClientPid(connection, requests.client);
    WindowProcessFacts facts;
    if (!pid.empty()) {
        facts.namedPid = pid.front();
    }
    // A window that is gone has no process, even while the client that made it runs on.
    if (!gone) {
        facts.clientPid = clientPid;
    }
    // A process id means something only on the machine that runs the client: a window of another
    // host (over ssh -X, say) gets none, so it is never taken for a local process.
    facts.remote = machine && machine->format == 8 && !machine->bytes.isEmpty() &&
                   machine->bytes.split('\0').value(0).compare(localHostName(), Qt::CaseInsensitive) != 0;
    info.pid = facts.processId();
    // WM_CLASS: the instance and the class, each ended by a NUL.
    if (const auto wmClass = takeProperty(connection, requests.wmClass, "GetProperty(WM_CLASS)", failures);
        wmClass && wmClass->format == 8) {
        const QList<QByteArray> parts = wmClass->bytes.split('\0');
        info.wmInstance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
        info.wmClass = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
    }
    return info;
}

} // namespace

EwmhWindowSystem::EwmhWindowSystem(std::shared_ptr<X11Connection> connection) : m_connection(std::move(connection)) {
    if (isAvailable()) {
        // Asked now, read at the first description: no wait of its own then.
        xcb_prefetch_extension_data(m_connection->xcb(), &xcb_res_id);
    }
}

bool EwmhWindowSystem::asksClientPids() {
    if (!m_clientPids) {
        m_clientPids = false;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection->xcb(), &xcb_res_id);
        if (extension != nullptr && extension->present != 0) {
            xcb_generic_error_t* error = nullptr;
            // QueryClientIds came with 1.2.
            auto* version = xcb_res_query_version_reply(m_connection->xcb(),
                                                        xcb_res_query_version(m_connection->xcb(), 1, 2), &error);
            m_connection->takeError(error, "X-Resource QueryVersion");
            const bool recent = version != nullptr && (version->server_major > 1 ||
                                                       (version->server_major == 1 && version->server_minor >= 2));
            std::free(version);
            // The server counts pids where it runs: in another pid namespace (a sandbox, a
            // container) its numbers name other processes here. Its pid of this very client tells.
            if (recent) {
                const std::uint32_t ownResources = xcb_get_setup(m_connection->xcb())->resource_id_base;
                const auto own = takeClientPid(*m_connection, requestClientPid(*m_connection, ownResources));
                m_clientPids = own && *own == std::uint32_t(::getpid());
            }
        }
        if (!*m_clientPids) {
            windowsLog().info(QStringLiteral("The display tells no client's process here (X-Resource 1.2): a window "
                                             "that names no process of its own belongs to no application"));
        }
    }
    return *m_clientPids;
}

bool EwmhWindowSystem::isAvailable() const {
    return m_connection && m_connection->isAvailable();
}

WindowInfo EwmhWindowSystem::describe(std::uint32_t window) {
    if (!isAvailable()) {
        WindowInfo info;
        info.id = window;
        return info;
    }
    const bool askClient = asksClientPids();
    return takeDescription(*m_connection, requestDescription(*m_connection, window, askClient));
}

std::optional<WindowInfo> EwmhWindowSystem::activeWindow() {
    if (!isAvailable()) {
        return std::nullopt;
    }
    const auto active = cardinals(readProperty(*m_connection, m_connection->rootWindow(),
                                               m_connection->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1,
                                               "GetProperty(_NET_ACTIVE_WINDOW)"));
    if (active.empty() || active.front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return describe(active.front());
}

std::vector<WindowInfo> EwmhWindowSystem::clientWindows() {
    std::vector<WindowInfo> windows;
    if (!isAvailable()) {
        return windows;
    }
    // Any client can write the list: what one read costs is bounded by the cap, the requests are
    // pipelined (one round trip in all), and the windows that are not there give one line per read.
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(
        m_connection->xcb(),
        requestProperty(*m_connection, m_connection->rootWindow(), m_connection->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW,
                        maxClientWindows),
        &error);
    m_connection->takeError(error, "GetProperty(_NET_CLIENT_LIST)");
    if (reply == nullptr) {
        return windows;
    }
    std::vector<std::uint32_t> ids;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        ids.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    const bool cut = reply->bytes_after > 0;
    std::free(reply);

    const bool askClient = asksClientPids();
    std::vector<DescribeRequests> requests;
    requests.reserve(ids.size());
    for (std::uint32_t id : ids) {
        requests.push_back(requestDescription(*m_connection, id, askClient));
    }
    windows.reserve(ids.size());
    int missing = 0;
    for (const DescribeRequests& request : requests) {
        int failures = 0;
        WindowInfo info = takeDescription(*m_connection, request, &failures);
        if (failures > 0) {
            ++missing; // gone since the list was written, or never there
        } else {
            windows.push_back(std::move(info));
        }
    }
    if (cut || missing > 0) {
        windowsLog().warning(QStringLiteral("_NET_CLIENT_LIST: %1 of the windows read do not exist%2")
                                        .arg(missing)
                                        .arg(cut ? QStringLiteral("; only the first %1 entries were read").arg(maxClientWindows)
                                                 : QString()));
    }
    return windows;
}

bool EwmhWindowSystem::activate(std::uint64_t windowId) {
    if (!isAvailable() || windowId == 0 || windowId > 0xffffffffu) {
        return false;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(windowId);
    message.type = m_connection->atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // on the user's behalf, like a pager: not subject to focus-stealing rules
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    const auto error = m_connection->check(
        xcb_send_event_checked(m_connection->xcb(), 0, m_connection->rootWindow(),
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message)),
        "SendEvent(_NET_ACTIVE_WINDOW)");
    return !error;
}

std::vector<WindowInfo> EwmhWindowSystem::taskbarWindows() {
    std::vector<WindowInfo> windows = clientWindows();
    if (windows.empty()) {
        return windows;
    }
    const xcb_atom_t typeAtom = m_connection->atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = m_connection->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    const xcb_atom_t stateAtom = m_connection->atom("_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = m_connection->atom("_NET_WM_STATE_SKIP_TASKBAR");
    struct Requests {
        xcb_get_property_cookie_t type;
        xcb_get_property_cookie_t state;
    };
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    for (const WindowInfo& window : windows) {
        const auto id = static_cast<xcb_window_t>(window.id);
        requests.push_back({requestProperty(*m_connection, id, typeAtom, XCB_ATOM_ATOM, 32),
                            requestProperty(*m_connection, id, stateAtom, XCB_ATOM_ATOM, 64)});
    }
    std::vector<WindowInfo> shown;
    for (size_t i = 0; i < windows.size(); ++i) {
        const auto types = cardinals(takeProperty(*m_connection, requests[i].type, "GetProperty(_NET_WM_WINDOW_TYPE)"));
        const auto states = cardinals(takeProperty(*m_connection, requests[i].state, "GetProperty(_NET_WM_STATE)"));
        // EWMH counts a managed window without a type as a normal one.
        const bool isNormal = types.empty() || std::find(types.begin(), types.end(), normal) != types.end();
        const bool skipped = std::find(states.begin(), states.end(), skipTaskbar) != states.end();
        if (isNormal && !skipped) {
            shown.push_back(std::move(windows[i]));
        }
    }
    return shown;
}

void EwmhWindowSystem::setClientListObserver(std::function<void()> onChange) {
    m_clientListObserver = std::move(onChange);
    if (!isAvailable()) {
        return;
    }
    xcb_connection_t* c = m_connection->xcb();
    const xcb_window_t root = m_connection->rootWindow();
    auto selectMask = [&](bool add) {
        // One client has one event mask per window: read what the connection selected and change
        // only our bit.
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        if (attributes == nullptr) {
            return false;
        }
        const std::uint32_t current = attributes->your_event_mask;
        std::free(attributes);
        if (add && (current & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0) {
            return false; // someone else selected it already: leave it to them
        }
        const std::uint32_t mask = add ? current | XCB_EVENT_MASK_PROPERTY_CHANGE : current & ~XCB_EVENT_MASK_PROPERTY_CHANGE;
        m_connection->check(xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask),
                            "ChangeWindowAttributes(root event mask)");
        return add;
    };
    if (!m_clientListObserver) {
        m_clientListContext.reset();
        if (m_addedPropertyMask) {
            selectMask(false);
            m_addedPropertyMask = false;
        }
        return;
    }
    if (m_clientListContext) {
        return;
    }
    m_clientListContext = std::make_unique<QObject>();
    const xcb_atom_t clientList = m_connection->atom("_NET_CLIENT_LIST");
    QObject::connect(m_connection.get(), &X11Connection::eventReceived, m_clientListContext.get(),
                     [this, root, clientList](const xcb_generic_event_t* event) {
                         if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                             return;
                         }
                         const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                         if (notify->window == root && notify->atom == clientList && m_clientListObserver) {
                             // The observer may replace itself; call a copy.
                             const std::function<void()> observer = m_clientListObserver;
                             observer();
                         }
                     },
                     Qt::DirectConnection);
    m_addedPropertyMask = selectMask(true);
    m_connection->flush();
}

} // namespace tessarune
