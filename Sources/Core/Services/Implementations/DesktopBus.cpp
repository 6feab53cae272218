/*
 * Sends one D-Bus method call, awaits the reply as a coroutine and sorts the outcome into a kind,
 * so that callers branch on replied, absent or failed and need not know D-Bus error names.
 */
#include "Core/Services/Implementations/DesktopBus.hpp"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <qcoro/qcorodbuspendingcall.h>

namespace tessarune {

QCoro::Task<BusAnswer> callBusMethod(QDBusConnection bus, BusMethod method, QVariantList arguments,
                                     std::chrono::milliseconds limit) {
    if (!bus.isConnected()) {
        co_return BusAnswer{BusAnswer::Kind::absent, {}, QStringLiteral("There is no session bus.")};
    }
    QDBusMessage request = QDBusMessage::createMethodCall(method.service, method.path, method.interface, method.method);
    request.setArguments(arguments);
    request.setAutoStartService(false);
    const QDBusPendingCall call = bus.asyncCall(request, int(limit.count()));
    const QDBusMessage reply = co_await call;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        co_return BusAnswer{BusAnswer::Kind::replied, reply.arguments(), QString()};
    }
    const QDBusError error(reply);
    // With auto-start off, a name without an owner comes back as an error. Both spellings count as
    // absent, while a timeout or the owner's own error falls through to failed.
    if (error.type() == QDBusError::ServiceUnknown || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        co_return BusAnswer{BusAnswer::Kind::absent, {}, error.message()};
    }
    const QString text = error.message().isEmpty() ? error.name() : error.message();
    co_return BusAnswer{BusAnswer::Kind::failed, {}, text.isEmpty() ? QStringLiteral("no answer") : text};
}

} // namespace tessarune
