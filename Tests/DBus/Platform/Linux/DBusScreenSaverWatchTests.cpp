#include "Platform/Linux/DBusScreenSaverWatch.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace tessarune;

namespace {

// Another client of the session bus, on a connection of its own.
QDBusConnection client(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

void sendActiveChanged(QDBusConnection& from, const QString& path, bool active) {
    QDBusMessage signal = QDBusMessage::createSignal(path, DBusScreenSaverWatch::serviceName,
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    ASSERT_TRUE(from.send(signal));
    // A round trip: the bus has routed the signal before this returns.
    from.interface()->isServiceRegistered(DBusScreenSaverWatch::serviceName);
}

TEST(DBusScreenSaverWatch, HearsOnlyTheOwnerOfTheScreenSaverName) {
    DBusScreenSaverWatch watch;
    ASSERT_TRUE(watch.isListening());
    std::vector<bool> heard;
    QObject::connect(&watch, &ScreenSaverWatch::activeChanged, [&](bool active) { heard.push_back(active); });

    QDBusConnection saver = client(QStringLiteral("saver"));
    QDBusConnection impostor = client(QStringLiteral("impostor"));
    // Before anyone owns the name nothing is heard, and afterwards only its owner is.
    sendActiveChanged(impostor, QStringLiteral("/org/freedesktop/ScreenSaver"), true);
    ASSERT_TRUE(saver.registerService(DBusScreenSaverWatch::serviceName));
    test::drainEvents();
    sendActiveChanged(impostor, QStringLiteral("/org/freedesktop/ScreenSaver"), true);
    // Both paths desktops use.
    sendActiveChanged(saver, QStringLiteral("/org/freedesktop/ScreenSaver"), true);
    sendActiveChanged(saver, QStringLiteral("/ScreenSaver"), false);
    EXPECT_TRUE(test::spinUntil([&] { return heard.size() >= 2; }, 3000));
    test::drainEvents();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST(DBusScreenSaverWatch, WithoutABusItListensToNothing) {
    const DBusScreenSaverWatch watch(QDBusConnection(QStringLiteral("never connected")));
    EXPECT_FALSE(watch.isListening());
}

} // namespace
