/*
 * Checks that a gateway built without arguments reports itself unavailable, and that a prompt,
 * null or filled, fails with the unavailable kind and an empty detail.
 */
#include "Core/FoundationModels/FoundationModelGateway.hpp"
#include "Core/FoundationModels/FoundationModelGatewayError.hpp"

#include "Support/TestEnvironment.hpp"

#include <gtest/gtest.h>

using namespace tessarune;

TEST(FoundationModelGatewayTest, WithoutAModelEveryPromptFailsAsUnavailable) {
    FoundationModelGateway gateway;
    const FoundationModelGatewaying& contract = gateway;
    EXPECT_FALSE(contract.isAvailable());

    for (const QString& prompt : {QString(), QStringLiteral("要約して")}) {
        // The call itself does not throw: the error arrives through the await.
        auto task = gateway.generate(prompt);
        // The task is created before this block, so an exception thrown by generate itself would
        // escape and fail the test.
        try {
            test::awaitTask(std::move(task));
            ADD_FAILURE() << "generated an answer without a model";
        } catch (const FoundationModelGatewayError& error) {
            EXPECT_EQ(error.kind(), FoundationModelGatewayError::Kind::unavailable);
            EXPECT_TRUE(error.detail().isEmpty());
        }
    }
}
