#include "TessaruneApp/AccessibilityBusGreeting.hpp"

#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Utilities/Logging/AppLog.hpp"
#include "Utilities/Logging/TimingMarks.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>

#include <xcb/xcb.h>

namespace tessarune {

namespace {

constexpr char variable[] = "AT_SPI_BUS_ADDRESS";
// Nothing can listen under a file: connecting here fails at once, every time.
constexpr char nowhere[] = "unix:path=/dev/null/accessibility-bus";

// The value the user's environment had, given back once the bridge has read the stand-in.
std::optional<QByteArray> userValue;

void giveBackTheEnvironment() {
    // Made now, the bridge reads the stand-in and fails at once; it reads it only this once.
    QAccessible::isActive();
    if (userValue) {
        qputenv(variable, *userValue);
    } else {
        qunsetenv(variable);
    }
}

// The bridge joins `address` unless connecting fails at once.
std::optional<QString> unansweredBus(const QString& address, const QDeadlineTimer& deadline, const std::stop_token& stop) {
    if (address.isEmpty() || DBusPeerProbe::greet(address, deadline, stop) != DBusPeerProbe::Greeting::silent) {
        return std::nullopt;
    }
    return QStringLiteral("the accessibility bus at %1").arg(address);
}

} // namespace

std::optional<QString> AccessibilityBusGreeting::unanswered(const Addresses& addresses, QDeadlineTimer deadline,
                                                             std::stop_token stop) {
    if (!addresses.environment.isEmpty()) {
        return unansweredBus(addresses.environment, deadline, stop);
    }
    // The launcher's address, asked for only while it runs (the bridge starts none), then the
    // display's: the bridge joins both.
    if (!addresses.session.isEmpty()) {
        const DBusPeerProbe::MethodCall getAddress{QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("/org/a11y/bus"),
                                                   QByteArrayLiteral("org.a11y.Bus"), QByteArrayLiteral("GetAddress")};
        const DBusPeerProbe::CallAnswer answer = DBusPeerProbe::callForString(addresses.session, getAddress, deadline, stop);
        if (answer.bus == DBusPeerProbe::Greeting::silent) {
            return QStringLiteral("the session bus at %1").arg(addresses.session);
        }
        if (answer.bus == DBusPeerProbe::Greeting::answered && !answer.replied) {
            return QStringLiteral("the accessibility bus's launcher on the session bus");
        }
        if (answer.value) {
            if (std::optional<QString> silent = unansweredBus(*answer.value, deadline, stop)) {
                return silent;
            }
            if (*answer.value == addresses.display) {
                return std::nullopt;
            }
        }
    }
    return unansweredBus(addresses.display, deadline, stop);
}

AccessibilityBusGreeting::Addresses AccessibilityBusGreeting::ofThisProcess() {
    Addresses addresses{qEnvironmentVariable(variable), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), {}};
    if (!addresses.environment.isEmpty() ||
        !qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).startsWith(QStringLiteral("xcb"))) {
        return addresses;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) == 0) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, 10, "AT_SPI_BUS"), nullptr);
        if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                x, xcb_get_property(x, 0, root, atom->atom, XCB_ATOM_STRING, 0, 1024), nullptr);
            if (property != nullptr && property->type == XCB_ATOM_STRING) {
                addresses.display = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(property)),
                                                        xcb_get_property_value_length(property));
            }
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(x);
    return addresses;
}

void AccessibilityBusGreeting::beforeTheToolkit(std::chrono::milliseconds bound) {
    if (!qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb")).startsWith(QStringLiteral("xcb"))) {
        return; // only the X11 platform makes the bridge
    }
    QElapsedTimer took;
    took.start();
    if (const std::optional<QString> silent = unanswered(ofThisProcess(), QDeadlineTimer(bound))) {
        keepTheBridgeOff(QStringLiteral("%1 did not answer within %2 ms").arg(*silent).arg(took.elapsed()));
    }
    TimingMarks::mark("accessibility bus greeted");
}

void AccessibilityBusGreeting::keepTheBridgeOff(const QString& why) {
    AppLog::app().warning(QStringLiteral("%1: the toolkit's accessibility bridge stays off for this run, and screen "
                                         "readers find Tessarune once it starts again")
                              .arg(why));
    userValue = qEnvironmentVariableIsSet(variable) ? std::optional<QByteArray>(qgetenv(variable)) : std::nullopt;
    qputenv(variable, nowhere);
    qAddPreRoutine(giveBackTheEnvironment);
}

} // namespace tessarune
