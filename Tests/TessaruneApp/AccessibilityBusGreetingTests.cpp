#include "TessaruneApp/AccessibilityBusGreeting.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace tessarune;

// The bridge kept off, the programs started later still see the user's own accessibility bus
// address, or none when the user set none; the bridge stays off.
TEST(AccessibilityBusGreetingDeathTest, TheUsersEnvironmentIsGivenBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::optional<QByteArray>& users : {std::optional<QByteArray>(), std::optional<QByteArray>("unix:path=/tmp/users-bus")}) {
        SCOPED_TRACE(users ? users->constData() : "none set");
        EXPECT_EXIT(
            {
                if (users) {
                    qputenv("AT_SPI_BUS_ADDRESS", *users);
                } else {
                    qunsetenv("AT_SPI_BUS_ADDRESS");
                }
                // The application object is there already: the environment is given back at once.
                AccessibilityBusGreeting::keepTheBridgeOff(QStringLiteral("a test"));
                const bool givenBack = users ? qgetenv("AT_SPI_BUS_ADDRESS") == *users
                                             : !qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS");
                std::_Exit(givenBack && !QAccessible::isActive() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
