#include "Platform/Linux/DBusScreenSaverWatch.hpp"

#include "Utilities/Logging/AppLog.hpp"

#include <QDBusError>

namespace tessarune {

const QString DBusScreenSaverWatch::serviceName = QStringLiteral("org.freedesktop.ScreenSaver");

DBusScreenSaverWatch::DBusScreenSaverWatch(QDBusConnection bus, QObject* parent) : ScreenSaverWatch(parent) {
    if (!bus.isConnected()) {
        return;
    }
    // Naming the service makes the bus deliver only what its current owner sends; an empty path
    // covers both /org/freedesktop/ScreenSaver and /ScreenSaver.
    m_listening = bus.connect(serviceName, QString(), serviceName, QStringLiteral("ActiveChanged"), this,
                              SLOT(handleActiveChanged(bool)));
    if (!m_listening) {
        AppLog::app().warning(QStringLiteral("Screensaver changes cannot be followed: %1")
                                  .arg(bus.lastError().message()));
    }
}

void DBusScreenSaverWatch::handleActiveChanged(bool active) { emit activeChanged(active); }

} // namespace tessarune
