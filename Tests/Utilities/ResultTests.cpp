/*
 * Checks a result type that holds either a value or an error: handlers chained on it run only for
 * their own side and pass the result on, and each accessor gives an optional that is empty on the
 * other side.
 */
#include "Utilities/Result.hpp"

#include <QString>

#include <gtest/gtest.h>

using namespace tessarune;

using IntResult = Result<int, QString>;

TEST(Result, ChainsCallExactlyTheMatchingHandler) {
    struct Case {
        IntResult result;
        int successCalls;
        int failureCalls;
    };
    const Case cases[] = {
        {IntResult::success(7), 1, 0},
        {IntResult::failure(QStringLiteral("boom")), 0, 1},
    };
    for (const Case& c : cases) {
        int successCalls = 0;
        int failureCalls = 0;
        // The expectations inside the handlers prove nothing if a handler is never called; the
        // counts below do. For success(7) they must end at 1 and 0.
        const IntResult chained = c.result.onSuccess([&](int value) {
                                              EXPECT_EQ(value, 7);
                                              ++successCalls;
                                          })
                                      .onFailure([&](const QString& error) {
                                          EXPECT_EQ(error, QStringLiteral("boom"));
                                          ++failureCalls;
                                      });
        EXPECT_EQ(successCalls, c.successCalls);
        EXPECT_EQ(failureCalls, c.failureCalls);
        EXPECT_EQ(chained, c.result); // returned unchanged
    }
}

TEST(Result, ValueAndErrorAreEachPresentOnlyOnTheirSide) {
    const auto success = IntResult::success(7);
    const auto failure = IntResult::failure(QStringLiteral("boom"));
    // Comparing an optional with a plain value also checks presence, since an empty one equals no
    // value.
    EXPECT_EQ(success.value(), 7);
    EXPECT_FALSE(success.error().has_value());
    EXPECT_FALSE(failure.value().has_value());
    EXPECT_EQ(failure.error(), QStringLiteral("boom"));

    // The same type on both sides stays apart.
    using Same = Result<int, int>;
    // Both hold the number 1, so only the side tells them apart.
    EXPECT_NE(Same::success(1), Same::failure(1));
    EXPECT_FALSE(Same::failure(1).value().has_value());
    EXPECT_TRUE(Same::failure(1).isFailure());
}
