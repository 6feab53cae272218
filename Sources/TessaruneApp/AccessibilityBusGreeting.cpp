#include "TessaruneApp/AccessibilityBusGreeting.hpp"

#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Platform/Linux/SessionBusJoin.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QAccessible>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace tessarune {

namespace {

constexpr char variable[] = "AT_SPI_BUS_ADDRESS";
// Nothing can listen under a file: connecting here fails at once, every time.
constexpr char nowhere[] = "unix:path=/dev/null/accessibility-bus";

// The value the user's environment had, given back once the bridge has read the stand-in.
std::optional<QByteArray> userValue;

void giveBackTheEnvironment() {
    // Made now, the bridge reads the stand-in (the entry that answered, or one where it fails at
    // once); it reads it only this once.
    QAccessible::isActive();
    if (userValue) {
        qputenv(variable, *userValue);
    } else {
        qunsetenv(variable);
    }
}

void pointTheBridgeAt(const QByteArray& address) {
    userValue = qEnvironmentVariableIsSet(variable) ? std::optional<QByteArray>(qgetenv(variable)) : std::nullopt;
    qputenv(variable, address);
    qAddPreRoutine(giveBackTheEnvironment);
}

// How an accessibility bus met the greeting: the entry the bridge is to join, or why it would wait.
struct BusGreeted {
    DBusPeerProbe::Greeting greeting;
    QString entry;
    std::optional<QString> unanswered;
};

// The bridge joins the bus and then calls its registry, which the bus starts when it is not running,
// and waits for that start too: the registry is asked the bridge's own question the same way, so that
// one that cannot start in time (or starts and then hangs) holds the greeting, not the bridge.
BusGreeted greetBus(const QString& address, std::chrono::milliseconds bound, const std::stop_token& stop) {
    const DBusPeerProbe::MethodCall registeredEvents{
        QByteArrayLiteral("org.a11y.atspi.Registry"), QByteArrayLiteral("/org/a11y/atspi/registry"),
        QByteArrayLiteral("org.a11y.atspi.Registry"), QByteArrayLiteral("GetRegisteredEvents"), true};
    const DBusPeerProbe::CallAnswer answer = DBusPeerProbe::callForString(address, registeredEvents, QDeadlineTimer(bound), stop);
    BusGreeted greeted{answer.bus, answer.entry, std::nullopt};
    switch (answer.bus) {
    case DBusPeerProbe::Greeting::unreachable:
        break;
    case DBusPeerProbe::Greeting::silent:
        greeted.unanswered = QStringLiteral("the accessibility bus at %1 did not answer within %2 ms").arg(answer.entry).arg(bound.count());
        break;
    case DBusPeerProbe::Greeting::unchecked:
        greeted.unanswered = QStringLiteral("the accessibility bus address %1 names first %2, which a client would run or "
                                            "look up before connecting")
                                 .arg(address, answer.entry);
        break;
    case DBusPeerProbe::Greeting::answered:
        if (!answer.replied) {
            greeted.unanswered = QStringLiteral("the accessibility registry on the bus at %1 did not answer (or start) "
                                                "within %2 ms")
                                     .arg(answer.entry)
                                     .arg(bound.count());
        }
        break;
    }
    return greeted;
}

} // namespace

AccessibilityBusGreeting::Verdict AccessibilityBusGreeting::greet(const Addresses& addresses, std::chrono::milliseconds bound,
                                                                  std::stop_token stop) {
    if (!addresses.environment.isEmpty()) {
        // The only bus the bridge joins: handed over as the entry that answered, or where it fails at once.
        const BusGreeted bus = greetBus(addresses.environment, bound, stop);
        if (bus.unanswered) {
            return {bus.unanswered, std::nullopt};
        }
        return {std::nullopt, bus.greeting == DBusPeerProbe::Greeting::answered ? bus.entry : QString::fromLatin1(nowhere)};
    }
    // The launcher's address, asked for only while it runs (the bridge starts none), then the
    // display's: the bridge joins both. It reads them itself: each is greeted as the bus library tries
    // its entries, so that the one greeted is the one the bridge lands on.
    if (!addresses.session.isEmpty()) {
        const DBusPeerProbe::MethodCall getAddress{QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("/org/a11y/bus"),
                                                   QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("GetAddress")};
        const DBusPeerProbe::CallAnswer answer =
            DBusPeerProbe::callForString(addresses.session, getAddress, QDeadlineTimer(bound), stop);
        if (answer.bus == DBusPeerProbe::Greeting::silent || answer.bus == DBusPeerProbe::Greeting::unchecked) {
            return {QStringLiteral("the session bus at %1 did not answer within %2 ms").arg(addresses.session).arg(bound.count()),
                    std::nullopt};
        }
        if (answer.bus == DBusPeerProbe::Greeting::answered && !answer.replied) {
            return {QStringLiteral("the accessibility bus's launcher on the session bus did not answer within %1 ms")
                        .arg(bound.count()),
                    std::nullopt};
        }
        if (answer.value && !answer.value->isEmpty()) {
            if (std::optional<QString> unanswered = greetBus(*answer.value, bound, stop).unanswered) {
                return {unanswered, std::nullopt};
            }
            if (*answer.value == addresses.display) {
                return {};
            }
        }
    }
    if (!addresses.display.isEmpty()) {
        return {greetBus(addresses.display, bound, stop).unanswered, std::nullopt};
    }
    return {};
}

AccessibilityBusGreeting::Addresses AccessibilityBusGreeting::ofThisProcess() {
    Addresses addresses{qEnvironmentVariable(variable), SessionBusJoin::address(), {}};
    if (!addresses.environment.isEmpty() ||
        !qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).startsWith(QStringLiteral("xcb"))) {
        return addresses;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) == 0) {
        addresses.display = displayAddress(x);
    }
    xcb_disconnect(x);
    return addresses;
}

QString AccessibilityBusGreeting::displayAddress(xcb_connection_t* x) {
    const auto atomNamed = [x](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    const xcb_atom_t busAtom = atomNamed("AT_SPI_BUS");
    if (busAtom == XCB_ATOM_NONE) {
        return {};
    }
    // Whoever sets it may type it either way, and the registry's clients read it either way.
    const xcb_atom_t utf8 = atomNamed("UTF8_STRING");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, busAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    QString address;
    if (property != nullptr && property->format == 8) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(property));
        const int length = xcb_get_property_value_length(property);
        if (property->type == XCB_ATOM_STRING) {
            address = QString::fromLatin1(bytes, length);
        } else if (property->type == utf8 && utf8 != XCB_ATOM_NONE) {
            address = QString::fromUtf8(bytes, length);
        }
    }
    std::free(property);
    return address;
}

void AccessibilityBusGreeting::beforeTheToolkit(std::chrono::milliseconds bound) {
    // What the toolkit makes with the application object may join the session bus too.
    SessionBusJoin::greetBeforeTheToolkit(bound);
    if (!qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).startsWith(QStringLiteral("xcb"))) {
        return; // only the X11 platform makes the bridge
    }
    const Addresses addresses = ofThisProcess();
    // Without the session bus the bridge joins nothing but the environment's bus: the session bus is
    // not waited for twice.
    const Verdict verdict =
        SessionBusJoin::unjoined() && addresses.environment.isEmpty()
            ? Verdict{QStringLiteral("the session bus at %1 did not answer").arg(addresses.session), std::nullopt}
            : greet(addresses, bound);
    if (verdict.unanswered) {
        keepTheBridgeOff(*verdict.unanswered);
    } else if (verdict.handOver) {
        handTheBridge(*verdict.handOver);
    }
    TimingMarks::mark("accessibility bus greeted");
}

void AccessibilityBusGreeting::keepTheBridgeOff(const QString& why) {
    AppLog::app().warning(QStringLiteral("%1: the toolkit's accessibility bridge stays off for this run, and screen "
                                         "readers find Tessarune once it starts again")
                              .arg(why));
    pointTheBridgeAt(nowhere);
}

void AccessibilityBusGreeting::handTheBridge(const QString& address) {
    pointTheBridgeAt(address.toUtf8());
}

} // namespace tessarune
