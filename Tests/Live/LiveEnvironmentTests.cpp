#include <QDBusConnection>
#include <QString>

#include <gtest/gtest.h>

// The programs a live test starts inherit the suite's environment. Without a session bus named there,
// each one reaches for a bus through the X display (dbus-launch), which can stall its start for good.
TEST(LiveEnvironment, TheSuiteRunsOnASessionBusOfItsOwn) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_FALSE(address.isEmpty()) << "no session bus: run the live suites through ctest";
    EXPECT_FALSE(address.startsWith(QStringLiteral("autolaunch:"))) << address.toStdString();
    EXPECT_TRUE(QDBusConnection::sessionBus().isConnected()) << address.toStdString();
}
