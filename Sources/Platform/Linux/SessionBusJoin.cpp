#include "Platform/Linux/SessionBusJoin.hpp"

#include "Platform/Linux/DBusPeerProbe.hpp"
#include "Utilities/Logging/AppLog.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tessarune {

namespace {

constexpr char variable[] = "DBUS_SESSION_BUS_ADDRESS";

bool greeted = false;
bool unanswered = false;

// QtDBus keeps the session bus it first made, joined or not: made where joining fails at once.
void makeTheSessionBusUnjoined() {
    const std::optional<QByteArray> users = qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt;
    qputenv(variable, "unix:path=/dev/null/session-bus");
    QDBusConnection::sessionBus();
    if (users) {
        qputenv(variable, *users);
    } else {
        qunsetenv(variable);
    }
}

void greet(std::chrono::milliseconds bound) {
    greeted = true;
    const QString address = SessionBusJoin::address();
    if (address.isEmpty()) {
        return;
    }
    const DBusPeerProbe::Reached reached = DBusPeerProbe::reach(address, QDeadlineTimer(bound));
    // A daemon reached by TCP refuses this greeting and takes the client's cookie next: one that
    // refused is there; one that said nothing is not.
    const bool refusedByTcp = reached.refused && reached.entry.startsWith(QStringLiteral("tcp:"));
    unanswered = reached.greeting == DBusPeerProbe::Greeting::unchecked ||
                 (reached.greeting == DBusPeerProbe::Greeting::silent && !refusedByTcp);
    if (!unanswered) {
        return;
    }
    AppLog::app().warning(QStringLiteral("The session bus at %1 did not answer within %2 ms: notifications and what else "
                                         "Tessarune asks of the desktop's services stay off for this run")
                              .arg(address)
                              .arg(bound.count()));
    // At once when the application object is there, else as it is made.
    qAddPreRoutine(makeTheSessionBusUnjoined);
}

} // namespace

QString SessionBusJoin::address() {
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty()) {
        return set;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    return !runtime.isEmpty() && QFileInfo(socket).exists()
               ? QStringLiteral("unix:path=") + DBusPeerProbe::escapedValue(QFile::encodeName(socket))
               : QString();
}

void SessionBusJoin::greetBeforeTheToolkit(std::chrono::milliseconds bound) {
    if (!greeted) {
        greet(bound);
    }
}

bool SessionBusJoin::unjoined() {
    return unanswered;
}

QDBusConnection SessionBusJoin::within(std::chrono::milliseconds bound) {
    if (!greeted) {
        greet(bound);
    }
    return QDBusConnection::sessionBus();
}

} // namespace tessarune
