#pragma once

#include "Platform/ScreenSaverWatch.hpp"

#include <QDBusConnection>

namespace tessarune {

// `ActiveChanged` of whoever owns org.freedesktop.ScreenSaver on the session bus, at either of the
// object paths desktops publish it on. Nothing is heard while no one owns the name, or without a bus.
class DBusScreenSaverWatch final : public ScreenSaverWatch {
    Q_OBJECT
public:
    explicit DBusScreenSaverWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static const QString serviceName;

    // Whether the signal is being listened to (a bus was there).
    bool isListening() const { return m_listening; }

private slots:
    void handleActiveChanged(bool active);

private:
    bool m_listening = false;
};

} // namespace tessarune
