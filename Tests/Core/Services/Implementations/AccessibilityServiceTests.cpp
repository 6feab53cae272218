/*
 * Checks that the questions about trust and posting, prompted or not, are answered from the
 * current permission to post events and leave no log entry. The permission goes from false to true
 * and back, so a remembered answer would show.
 */
#include "Utilities/Logging/LogSink.hpp"
#include "Core/Services/Implementations/AccessibilityService.hpp"
#include "Platform/Fake/FakeInputPermissions.hpp"
#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

TEST(AccessibilityServiceTest, EveryAnswerIsWhetherEventsCanBePostedNow) {
    auto permissions = std::make_shared<FakeInputPermissions>();
    permissions->listening = true; // listening alone grants nothing here
    AccessibilityService service(permissions);
    LogCapture log;

    for (bool posting : {false, true, false}) {
        permissions->posting = posting;
        // The fake's counter runs through the whole test, so each round is measured as a
        // difference.
        const int queriesBefore = permissions->postQueries;
        EXPECT_EQ(test::awaitTask(service.isTrusted()), posting);
        EXPECT_EQ(test::awaitTask(service.requestTrust(true)), posting);
        EXPECT_EQ(test::awaitTask(service.requestTrust(false)), posting);
        EXPECT_EQ(test::awaitTask(service.canPostEvents()), posting);
        EXPECT_EQ(test::awaitTask(service.requestPostEvents()), posting);
        EXPECT_EQ(test::awaitTask(service.requestPostEvents()), posting);
        // Nothing is remembered: each call asks again.
        EXPECT_EQ(permissions->postQueries - queriesBefore, 6);
    }
    EXPECT_TRUE(log.entries().empty());
}
