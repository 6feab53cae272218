/*
 * Finds the browser window in front or on top through an X connection, then reads its tab through
 * the accessibility bus. A read first gathers window facts (process, title, place, noted frame)
 * from X and returns early when there is no suitable window. readWith() then fixes the deadline,
 * gets or renews the bus connection and hands a DbusAtspiTree, made for that one read, to the
 * tree-reading function. The connections, process IDs and noted frames stay in State between reads
 * without any lock, so calls must not overlap. Failed bus calls turn into empty values, and an
 * empty optional means there is no answer.
 */
#include "Platform/Linux/AtspiBusTabReader.hpp"

#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include <unistd.h>

namespace tessarune {

namespace {

// The logger is made at the first call and kept; the language runs this initialization once even
// when threads race to it.
const Logger& log() {
    static const Logger logger = AppLog::make(QStringLiteral("browser"));
    return logger;
}

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

// AT-SPI collection match types and sort order.
constexpr int matchAll = 1;
// Sets of roles and of attributes are matched with "any": the toolkit bridge matches no role with
// "all", and every object with an attribute set under "all".
constexpr int matchAny = 2;
constexpr std::uint32_t sortCanonical = 1;
constexpr std::uint32_t relationLabelFor = 1;

// Reads an array of (bus name, object path) pairs from the argument's current position and leaves
// the position just behind the array. labelFor() depends on that when it reads such an array
// nested in a larger structure.
std::vector<AtspiRef> readRefs(const QDBusArgument& argument) {
    std::vector<AtspiRef> refs;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> bus >> path;
        argument.endStructure();
        refs.push_back({bus, path.path()});
    }
    argument.endArray();
    return refs;
}

// A call that waits `limitMs` at most for its reply, and less when a stop is asked for meanwhile.
QDBusMessage callUntil(const QDBusConnection& connection, const QDBusMessage& message, int limitMs,
                       const std::stop_token& stop) {
    // QtDBus applies `limitMs` itself and then finishes the call with an error. The ceiling lies
    // 50 ms later, 1050 ms for a limit of 1000, so that QtDBus's own time-out normally comes first
    // and the ceiling only ends a wait that it left open.
    const QDBusPendingCall pending = connection.asyncCall(message, limitMs);
    // The reply, or the time-out, is filled in on QtDBus's own thread.
    const QDeadlineTimer ceiling(limitMs + 50);
    while (!pending.isFinished()) {
        if (stop.stop_requested() || ceiling.hasExpired()) {
            // Giving up looks like any other error reply, so callers need only check the message
            // type. The call itself is not taken back: the other side may still carry it out.
            return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("Given up"));
        }
        // The short sleep sets how soon a reply or a stop is noticed, about a millisecond, without
        // spinning.
        QThread::msleep(1);
    }
    return pending.reply();
}

// Calls up to this long block the reading thread: a stop waits for them.
constexpr int shortCallMs = 100;

// The process of each application's bus name: a name is never given to another connection while
// the bus lives, so one answer serves every later read.
using ProcessIDs = std::map<QString, std::uint32_t>;

// The accessibility tree as seen by one read: a single deadline and stop token cover its bus
// calls, which all go through call(). Once time is up or a stop is asked for, further calls return
// empty values without touching the bus, so a tree walk runs out quickly without error handling of
// its own.
class DbusAtspiTree final : public AtspiTree {
public:
    DbusAtspiTree(QDBusConnection connection, QDeadlineTimer deadline, int callLimitMs, std::stop_token stop,
                  ProcessIDs& processIDs)
        : m_connection(std::move(connection)), m_deadline(deadline), m_callLimitMs(callLimitMs), m_stop(std::move(stop)),
          m_processIDs(processIDs) {}

    std::vector<AtspiRef> applications() override {
        return children({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
    }

    // Known names are answered from the cache, even after the deadline. Only a successful answer
    // is stored, so a name whose question failed or timed out is asked again next time.
    std::optional<std::uint32_t> processID(const QString& bus) override {
        if (const auto known = m_processIDs.find(bus); known != m_processIDs.end()) {
            return known->second;
        }
        const QVariant answer = call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"),
                                     QStringLiteral("GetConnectionUnixProcessID"), {bus});
        bool ok = false;
        const std::uint32_t pid = answer.toUInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
        m_processIDs.emplace(bus, pid);
        return pid;
    }

    // Both answers are dropped: what counts is that the application is asked. The calls still use
    // up the read's time like any others.
    void wake(const AtspiRef& application) override {
        call(application.bus, application.path, accessibleInterface, QStringLiteral("GetAttributes"), {});
        call(application.bus, application.path, QStringLiteral("org.a11y.atspi.Application"),
             QStringLiteral("GetApplicationBusAddress"), {});
    }

    // An array reply arrives as an undecoded QDBusArgument. An invalid answer does not convert to
    // one, so a failed call and an object without children both give an empty list.
    std::vector<AtspiRef> children(const AtspiRef& object) override {
        const QVariant answer = call(object.bus, object.path, accessibleInterface, QStringLiteral("GetChildren"), {});
        return answer.canConvert<QDBusArgument>() ? readRefs(answer.value<QDBusArgument>()) : std::vector<AtspiRef>{};
    }

    // An invalid answer converts to 0, so role 0 also stands for a failed call.
    std::uint32_t role(const AtspiRef& object) override {
        return call(object.bus, object.path, accessibleInterface, QStringLiteral("GetRole"), {}).toUInt();
    }

    // Properties.Get wraps the value in a D-Bus variant, hence the two steps of unwrapping. A
    // failed call passes through both as an empty string.
    QString name(const AtspiRef& object) override {
        const QVariant answer = call(object.bus, object.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
        return answer.value<QDBusVariant>().variant().toString();
    }

    // The states come as 32-bit words, the low one first, and are joined into one 64-bit set: bit
    // 1 of the second word becomes state 33. Words beyond the second are ignored, as a shift by 64
    // or more would be undefined. A failed call gives 0, no states.
    AtspiStates states(const AtspiRef& object) override {
        const QVariant answer = call(object.bus, object.path, accessibleInterface, QStringLiteral("GetState"), {});
        const auto words = qdbus_cast<QList<std::uint32_t>>(answer);
        AtspiStates states = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i) {
            states |= AtspiStates(words[i]) << (32 * i);
        }
        return states;
    }

    // Roles travel as a set of 128 bits in four words. Role 95 goes to word 95 / 32 = 2, bit 95 %
    // 32 = 31; the shift is done unsigned because that bit is the sign bit of an int. A role of
    // 128 or more sets no bit, which keeps the index inside the array.
    std::vector<AtspiRef> matchRole(const AtspiRef& root, std::uint32_t role, AtspiStates states) override {
        std::array<int, 4> roles{};
        if (role < 128) {
            roles[role / 32] = int(std::uint32_t(1) << (role % 32));
        }
        return matches(root, states, {}, roles);
    }

    std::vector<AtspiRef> matchAttribute(const AtspiRef& root, const QString& key, const QString& value) override {
        return matches(root, 0, {{key, value}}, {});
    }

    QMap<QString, QString> documentAttributes(const AtspiRef& document) override {
        const QVariant answer = call(document.bus, document.path, QStringLiteral("org.a11y.atspi.Document"),
                                     QStringLiteral("GetAttributes"), {});
        return answer.canConvert<QDBusArgument>() ? qdbus_cast<QMap<QString, QString>>(answer) : QMap<QString, QString>{};
    }

    // The reply is an array of (relation type, targets). The targets of other relation types are
    // decoded too and then dropped, because the reading position must pass them before the
    // structure can be closed.
    std::vector<AtspiRef> labelFor(const AtspiRef& object) override {
        const QVariant answer = call(object.bus, object.path, accessibleInterface, QStringLiteral("GetRelationSet"), {});
        std::vector<AtspiRef> targets;
        if (!answer.canConvert<QDBusArgument>()) {
            return targets;
        }
        const QDBusArgument argument = answer.value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            std::uint32_t type = 0;
            argument.beginStructure();
            argument >> type;
            std::vector<AtspiRef> refs = readRefs(argument);
            argument.endStructure();
            if (type == relationLabelFor) {
                targets.insert(targets.end(), refs.begin(), refs.end());
            }
        }
        argument.endArray();
        return targets;
    }

    // The range from 0 to -1 asks for the whole text, from the first character to the end.
    QString text(const AtspiRef& object) override {
        return call(object.bus, object.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1})
            .toString();
    }

    QRect extents(const AtspiRef& object) override {
        constexpr std::uint32_t screenCoordinates = 0;
        const QVariant answer = call(object.bus, object.path, QStringLiteral("org.a11y.atspi.Component"),
                                     QStringLiteral("GetExtents"), {screenCoordinates});
        if (!answer.canConvert<QDBusArgument>()) {
            return {};
        }
        int x = 0, y = 0, width = 0, height = 0;
        const QDBusArgument argument = answer.value<QDBusArgument>();
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        // Objects that are not shown may report an empty or negative size; they come out as a null
        // rectangle, the same as a failed call.
        return width > 0 && height > 0 ? QRect(x, y, width, height) : QRect();
    }

    // Sleeps only if more than a quarter of a call's limit remains afterwards, so that the wait
    // can still be followed by a useful call. With a call limit of 100 ms, a pause of 20 ms needs
    // more than 45 ms left. False tells the caller to stop retrying.
    bool pause(int ms) override {
        if (m_stop.stop_requested() || m_deadline.remainingTime() <= ms + m_callLimitMs / 4) {
            return false;
        }
        QThread::msleep(ms);
        return true;
    }

private:
    // Asks the object's Collection interface for the descendants that fit a rule. An empty
    // attribute or role set is sent with "all", so that it leaves nothing out.
    std::vector<AtspiRef> matches(const AtspiRef& root, AtspiStates states, const QMap<QString, QString>& attributes,
                                  const std::array<int, 4>& roles) {
        // The order of fields is fixed by the protocol: states, attributes, roles and interfaces,
        // each followed by its match type, then the invert flag. The 64 states are split into two
        // words, low word first, the reverse of what states() does.
        QDBusArgument rule;
        rule.beginStructure();
        rule << QList<int>{int(std::uint32_t(states)), int(std::uint32_t(states >> 32))} << matchAll;
        rule << attributes << (attributes.isEmpty() ? matchAll : matchAny);
        rule << QList<int>(roles.begin(), roles.end()) << (roles == std::array<int, 4>{} ? matchAll : matchAny);
        rule << QStringList() << matchAll;
        rule << false;
        rule.endStructure();
        // The count of 0 sets no limit on the number of matches, and the last argument has the
        // search go down through the whole subtree.
        const QVariant answer =
            call(root.bus, root.path, QStringLiteral("org.a11y.atspi.Collection"), QStringLiteral("GetMatches"),
                 {QVariant::fromValue(rule), sortCanonical, 0, true});
        return answer.canConvert<QDBusArgument>() ? readRefs(answer.value<QDBusArgument>()) : std::vector<AtspiRef>{};
    }

    // The first value of the reply; invalid on an error, a time-out or when the read's time is up.
    QVariant call(const QString& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments) {
        // QDeadlineTimer reports -1 for a deadline that never expires, which would count as used
        // up here. readWith() always passes a finite one.
        const qint64 left = m_deadline.remainingTime();
        if (left <= 0 || m_stop.stop_requested() || bus.isEmpty() || path.isEmpty()) {
            return {};
        }
        QDBusMessage message = QDBusMessage::createMethodCall(bus, path, interface, method);
        message.setArguments(arguments);
        // A call gets its own limit or what is left of the read, whichever is less: with 30 ms
        // left and a limit of 100 it waits 30.
        const int limit = int(std::min<qint64>(left, m_callLimitMs));
        // A call that may wait long is waited for in turns, so that a stop ends it at once.
        const QDBusMessage reply = limit <= shortCallMs ? m_connection.call(message, QDBus::Block, limit)
                                                        : callUntil(m_connection, message, limit, m_stop);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().constFirst();
    }

    QDBusConnection m_connection;
    QDeadlineTimer m_deadline;
    int m_callLimitMs;
    std::stop_token m_stop;
    // Belongs to the State, which outlives the tree, so that process IDs learned in one read serve
    // the next.
    ProcessIDs& m_processIDs;
};

// The milliseconds left, or `otherwise` for a deadline that never expires, which reports -1. An
// expired deadline stays 0.
int limitOf(const QDeadlineTimer& deadline, std::chrono::milliseconds otherwise) {
    const qint64 left = deadline.remainingTime();
    return int(left < 0 ? otherwise.count() : left);
}

// Waits for the server's answer. The 0 has the server create an atom it does not know yet, so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t internAtom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// `words` counts units of four bytes, so 1024 reads 4096 bytes at most and a longer value is cut.
// A missing property, a failed request and a value of another type all give empty bytes; for
// another type the server sends the type but no value.
QByteArray property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type, std::uint32_t words) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, words), nullptr);
    QByteArray bytes;
    if (reply != nullptr && reply->type != XCB_ATOM_NONE) {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return bytes;
}

// Fewer than four bytes give 0, which the callers take for no process or no window. Copying avoids
// any demand on the buffer's alignment.
std::uint32_t firstCardinal(const QByteArray& bytes) {
    std::uint32_t value = 0;
    if (bytes.size() >= qsizetype(sizeof value)) {
        std::memcpy(&value, bytes.constData(), sizeof value);
    }
    return value;
}

// QtDBus keeps connections by name and returns the existing one when a name is used again, so each
// new connection needs a fresh name. The counter is shared by all readers in the process.
QString nextConnectionName() {
    static QAtomicInteger<int> serial = 0;
    return QStringLiteral("tessarune-a11y-%1").arg(serial.fetchAndAddRelaxed(1));
}

} // namespace

// What lasts from one read to the next: the X connection, the bus connections and what was learned
// through them. The connections are made when first needed and again when found broken.
struct AtspiBusTabReader::State {
    Limits trigger{};
    Limits asked{};
    QString sessionAddress;
    QString sessionName;
    // `busName` is the name under which QtDBus keeps this connection open. Resetting `bus` drops
    // only the handle; closing takes disconnectFromBus() with the name.
    std::optional<QDBusConnection> bus;
    QString busName;
    ProcessIDs processIDs; // of `bus`'s names
    // The frame noted for each X window when it was last in front (see noteActiveFrame).
    struct NotedFrame {
        // Kept because the server can give a closed window's id to a new one: windowFacts() uses
        // the frame only if the window's process is still the same.
        std::uint32_t pid = 0;
        AtspiRef frame;
    };
    std::map<xcb_window_t, NotedFrame> notedFrames;
    static constexpr size_t notedFramesKept = 64;

    // Connects to a bus only once its daemon has answered: QtDBus's connecting has no time limit.
    static std::optional<QDBusConnection> connectWhenAnswering(const QString& address, QString& name,
                                                               const QDeadlineTimer& deadline,
                                                               const std::stop_token& stop) {
        // The old connection is closed by name before a new one is tried. The name is set before
        // the connection is checked, so that a failed attempt is also cleaned up, by the next call
        // or by the destructor.
        if (!name.isEmpty()) {
            QDBusConnection::disconnectFromBus(name);
            name.clear();
        }
        if (!DBusPeerProbe::answers(address, deadline, stop)) {
            if (!stop.stop_requested()) {
                log().info(QStringLiteral("The bus at %1 does not answer").arg(address));
            }
            return std::nullopt;
        }
        name = nextConnectionName();
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        if (!connection.isConnected()) {
            log().info(QStringLiteral("Bus %1 unreachable: %2").arg(address, connection.lastError().message()));
            return std::nullopt;
        }
        return connection;
    }

    // With no address given, the process's shared session bus is used; it gets no name here, so
    // this class never closes it. Otherwise a private connection is kept and reused while it stays
    // connected.
    std::optional<QDBusConnection> session(const QDeadlineTimer& deadline, const std::stop_token& stop) {
        if (sessionAddress.isEmpty()) {
            return QDBusConnection::sessionBus();
        }
        if (!sessionName.isEmpty() && QDBusConnection(sessionName).isConnected()) {
            return QDBusConnection(sessionName);
        }
        return connectWhenAnswering(sessionAddress, sessionName, deadline, stop);
    }

    // Null until display() succeeds. The functions below that use it without calling display()
    // need a caller that has done so.
    xcb_connection_t* x = nullptr;
    xcb_atom_t activeWindow = XCB_ATOM_NONE, stacking = XCB_ATOM_NONE, wmPid = XCB_ATOM_NONE, wmName = XCB_ATOM_NONE,
               utf8 = XCB_ATOM_NONE;

    FrontWindow windowFacts(xcb_window_t window) {
        FrontWindow facts;
        facts.id = window;
        facts.pid = firstCardinal(property(x, window, wmPid, XCB_ATOM_CARDINAL, 1));
        // A noted frame counts only for the same process, so a reused window id does not bring
        // back another program's frame.
        if (const auto noted = notedFrames.find(window); noted != notedFrames.end() && noted->second.pid == facts.pid) {
            facts.frame = noted->second.frame;
        }
        // A title longer than this is cut; the frame's name is only compared by its start.
        QByteArray title = property(x, window, wmName, utf8, 1024);
        if (title.isEmpty()) {
            title = property(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 1024);
        }
        facts.title = QString::fromUtf8(title);
        facts.place = placeOf(window);
        return facts;
    }

    // The window's rectangle in the root's coordinates; null when the server does not tell.
    QRect placeOf(xcb_window_t window) {
        // The geometry's own position is relative to the parent, which may be a window manager's
        // frame. Only the size is taken from it; the position comes from translating the window's
        // corner (0, 0) to the root. A window closed in between gives a null reply, and freeing
        // null is harmless.
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root(), 0, 0), nullptr);
        QRect place;
        if (geometry != nullptr && origin != nullptr) {
            place = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        std::free(geometry);
        std::free(origin);
        return place;
    }

    // Makes the X connection usable, replacing one that has broken. Atoms are valid only for the
    // server that gave them, so they are fetched again with each new connection.
    bool display() {
        if (x != nullptr && xcb_connection_has_error(x) != 0) {
            xcb_disconnect(x);
            x = nullptr;
        }
        if (x == nullptr) {
            x = xcb_connect(nullptr, nullptr);
            // xcb_connect() returns an object even when it fails, so the error is checked
            // separately and the object still has to be released.
            if (xcb_connection_has_error(x) != 0) {
                xcb_disconnect(x);
                x = nullptr;
                return false;
            }
            activeWindow = internAtom(x, "_NET_ACTIVE_WINDOW");
            stacking = internAtom(x, "_NET_CLIENT_LIST_STACKING");
            wmPid = internAtom(x, "_NET_WM_PID");
            wmName = internAtom(x, "_NET_WM_NAME");
            utf8 = internAtom(x, "UTF8_STRING");
        }
        return true;
    }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root; }

    // The window in front, when it is another application's.
    std::optional<FrontWindow> frontWindow() {
        if (!display()) {
            return std::nullopt;
        }
        const xcb_window_t active = firstCardinal(property(x, root(), activeWindow, XCB_ATOM_WINDOW, 1));
        if (active == XCB_WINDOW_NONE) {
            return std::nullopt;
        }
        FrontWindow front = windowFacts(active);
        // Process 0 means the window does not tell its process, so it can be neither told from
        // this program's own nor matched to a browser.
        if (front.pid == 0 || front.pid == std::uint32_t(::getpid())) {
            return std::nullopt;
        }
        return front;
    }

    // The desktop's windows from the top of the stacking order down.
    std::vector<xcb_window_t> stackedWindows() {
        // Bottom to top, as many windows as any desktop holds.
        const QByteArray list = property(x, root(), stacking, XCB_ATOM_WINDOW, 8192);
        std::vector<xcb_window_t> windows;
        // Walks back from the last entry: 12 bytes are read at offsets 8, 4 and 0. The offset must
        // be signed, as an empty list starts at -4 and ends the loop at once.
        for (qsizetype at = list.size() - qsizetype(sizeof(xcb_window_t)); at >= 0; at -= qsizetype(sizeof(xcb_window_t))) {
            xcb_window_t window = XCB_WINDOW_NONE;
            std::memcpy(&window, list.constData() + at, sizeof window);
            windows.push_back(window);
        }
        return windows;
    }

    // The windows of the processes `pids`, from the top of the stacking order down.
    std::vector<FrontWindow> stackedWindowsOf(const std::vector<std::uint32_t>& pids) {
        std::vector<FrontWindow> windows;
        if (!display()) {
            return windows;
        }
        for (const xcb_window_t window : stackedWindows()) {
            FrontWindow facts = windowFacts(window);
            // Windows that do not tell their process are left out, even if `pids` contains a 0.
            if (facts.pid != 0 && std::find(pids.begin(), pids.end(), facts.pid) != pids.end()) {
                windows.push_back(std::move(facts));
            }
        }
        return windows;
    }

    // Returns the kept connection while it lives. Otherwise it asks the session bus for the
    // accessibility bus's address and connects there, all within the caller's deadline. After a
    // failure `bus` stays empty, so the next read tries again.
    std::optional<QDBusConnection> accessibilityBus(const QDeadlineTimer& deadline, const std::stop_token& stop) {
        if (bus && bus->isConnected()) {
            return bus;
        }
        bus.reset();
        if (deadline.hasExpired() || stop.stop_requested()) {
            return std::nullopt;
        }
        const std::optional<QDBusConnection> sessionBus = session(deadline, stop);
        if (!sessionBus) {
            return std::nullopt;
        }
        const QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage reply = callUntil(*sessionBus, ask, limitOf(deadline, trigger.whole), stop);
        const QString address = reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
        // The type is checked as well as the address, because an error reply can carry its message
        // text as the first argument, which would pass for an address.
        if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
            log().info(QStringLiteral("No accessibility bus: %1").arg(reply.errorMessage()));
            return std::nullopt;
        }
        bus = connectWhenAnswering(address, busName, deadline, stop);
        // Bus names are unique only within one bus, so on a new one the same name may belong to
        // another process. Names kept from before would give wrong process IDs.
        processIDs.clear();
        notedFrames.clear(); // of another bus's names
        return bus;
    }

    // Runs `readTree` against the accessibility bus, within `limit`, the read's limits and `stop`;
    // what it answers, or none without a bus.
    template <class ReadTree>
    auto readWith(QDeadlineTimer limit, const Limits& limits, const std::stop_token& stop, ReadTree readTree)
        -> decltype(readTree(std::declval<AtspiTree&>())) {
        // The budget starts before the bus is looked for, so connecting counts against it. The
        // earlier of the two deadlines holds: a caller's limit of 50 ms beats a budget of 200, and
        // one that never expires leaves the 200. `readTree` must return an optional, since a
        // missing bus is answered with nullopt.
        const QDeadlineTimer budgetLeft(limits.whole);
        const QDeadlineTimer deadline = limit.deadlineNSecs() < budgetLeft.deadlineNSecs() ? limit : budgetLeft;
        const std::optional<QDBusConnection> connection = accessibilityBus(deadline, stop);
        if (!connection) {
            return std::nullopt;
        }
        DbusAtspiTree tree(*connection, deadline, int(limits.call.count()), stop, processIDs);
        return readTree(tree);
    }

    // Keeps the map at 64 entries or fewer. A window already noted is just overwritten; a new one
    // arriving at a full map first drops the closed windows, and if that frees nothing the map is
    // emptied. Needs a working X connection, which noteActiveFrame() has from frontWindow().
    void note(xcb_window_t window, NotedFrame noted) {
        if (notedFrames.size() >= notedFramesKept && !notedFrames.contains(window)) {
            // Windows closed since are forgotten; a desktop of more windows than that keeps the newest.
            const std::vector<xcb_window_t> open = stackedWindows();
            std::erase_if(notedFrames, [&](const auto& entry) {
                return std::find(open.begin(), open.end(), entry.first) == open.end();
            });
            if (notedFrames.size() >= notedFramesKept) {
                notedFrames.clear();
            }
        }
        notedFrames[window] = std::move(noted);
    }
};

AtspiBusTabReader::AtspiBusTabReader(std::chrono::milliseconds budget, std::chrono::milliseconds callLimit,
                                     QString sessionBus, Limits askedRead)
    : m_state(std::make_unique<State>()) {
    m_state->trigger = {budget, callLimit};
    m_state->asked = askedRead;
    m_state->sessionAddress = std::move(sessionBus);
}

// Private bus connections stay open inside QtDBus until they are closed by name, so dropping the
// handles would not be enough.
AtspiBusTabReader::~AtspiBusTabReader() {
    if (m_state->x != nullptr) {
        xcb_disconnect(m_state->x);
    }
    for (const QString& name : {m_state->busName, m_state->sessionName}) {
        if (!name.isEmpty()) {
            QDBusConnection::disconnectFromBus(name);
        }
    }
}

// Asks first and sets the property only when it is off, so the result tells whether this call
// changed anything. Connecting, asking and setting each get the full limit rather than a share of
// one, so a slow bus can take about three times that long.
AtspiBusTabReader::Access AtspiBusTabReader::enableAccessibility(std::stop_token stop) {
    const QString service = QStringLiteral("org.a11y.Bus");
    const QString path = QStringLiteral("/org/a11y/bus");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString status = QStringLiteral("org.a11y.Status");
    const QString enabled = QStringLiteral("IsEnabled");
    // The bus's launcher may start on this first question: it gets a second.
    constexpr int limitMs = 1000;
    const std::optional<QDBusConnection> session = m_state->session(QDeadlineTimer(limitMs), stop);
    if (!session) {
        return Access::failed;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    get.setArguments({status, enabled});
    const QDBusMessage current = callUntil(*session, get, limitMs, stop);
    if (current.type() != QDBusMessage::ReplyMessage || current.arguments().isEmpty()) {
        log().warning(QStringLiteral("Cannot ask whether accessibility is on: %1").arg(current.errorMessage()));
        return Access::failed;
    }
    if (current.arguments().constFirst().value<QDBusVariant>().variant().toBool()) {
        return Access::alreadyOn;
    }
    QDBusMessage set = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Set"));
    // The Set method expects its value inside a variant; a bare bool would be sent with a
    // different signature.
    set.setArguments({status, enabled, QVariant::fromValue(QDBusVariant(true))});
    const QDBusMessage done = callUntil(*session, set, limitMs, stop);
    if (done.type() != QDBusMessage::ReplyMessage) {
        log().warning(QStringLiteral("Cannot turn accessibility on: %1").arg(done.errorMessage()));
        return Access::failed;
    }
    log().notice(QStringLiteral("Turned the session's accessibility on to read the browser's site"));
    return Access::turnedOn;
}

// The window is looked up before the budget starts, and without a suitable one the bus is not
// touched. The lambda may hold `front` by reference because readWith() runs it before returning.
std::optional<QString> AtspiBusTabReader::read(QDeadlineTimer limit, std::stop_token stop) {
    const std::optional<FrontWindow> front = m_state->frontWindow();
    if (!front) {
        return std::nullopt;
    }
    return m_state->readWith(limit, m_state->trigger, stop, [&](AtspiTree& tree) { return readFrontTab(tree, *front); });
}

bool AtspiBusTabReader::noteActiveFrame(std::stop_token stop) {
    const std::optional<FrontWindow> front = m_state->frontWindow();
    if (!front || front->id == XCB_WINDOW_NONE) {
        return true; // nothing to note: none, or this program's own
    }
    QElapsedTimer took;
    took.start();
    // With no limit from the caller, `noteLimits` alone bounds this. A missing bus also ends up as
    // false here, so the caller is told to ask again.
    const std::optional<AtspiRef> frame = m_state->readWith(
        QDeadlineTimer(QDeadlineTimer::Forever), noteLimits, stop, [&](AtspiTree& tree) { return activeFrameOf(tree, *front); });
    if (!frame) {
        // A browser that marks its window late and one too slow for the note's limits look alike but
        // for the time.
        log().debug(QStringLiteral("No accessible frame of window %1 to note yet (%2 ms)").arg(front->id).arg(took.elapsed()));
        return false;
    }
    m_state->note(front->id, {front->pid, *frame});
    log().debug(QStringLiteral("Noted the accessible frame of window %1 in front").arg(front->id));
    return true;
}

std::optional<QString> AtspiBusTabReader::readTopWindowOf(const std::vector<std::uint32_t>& pids, QDeadlineTimer limit,
                                                          std::stop_token stop) {
    // The windows come topmost first, each with the frame noted while it was in front, if there is
    // one. That is how noteActiveFrame() helps this read.
    const std::vector<FrontWindow> windows = m_state->stackedWindowsOf(pids);
    if (windows.empty()) {
        return std::nullopt;
    }
    return m_state->readWith(limit, m_state->asked, stop,
                             [&](AtspiTree& tree) { return readTopBrowserTab(tree, windows); });
}

} // namespace tessarune
