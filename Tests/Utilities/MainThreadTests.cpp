/*
 * Asks isMainThread() on the test's thread and on another, joined before its answer is read.
 */
#include "Utilities/MainThread.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace tessarune;

TEST(MainThread, OnlyTheApplicationsThreadCountsAsMain) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(isMainThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = isMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
}
