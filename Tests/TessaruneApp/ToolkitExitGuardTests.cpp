#include "TessaruneApp/ToolkitExitGuard.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace tessarune;

namespace toolkit_exit_guard_tests {

// Stands for what exit() would otherwise tear down under running threads: a handler set up before
// the guard was armed.
void tearDownStatics() {
    std::fputs("statics torn down\n", stderr);
}

} // namespace toolkit_exit_guard_tests

// An exit() the toolkit calls while the program runs ends the process at once; once the program has
// disarmed the guard on its way out, exit() runs everything as usual.
TEST(ToolkitExitGuardDeathTest, AnExitWhileArmedSkipsTheTearDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(toolkit_exit_guard_tests::tearDownStatics);
            ToolkitExitGuard::arm();
            std::exit(1);
        },
        testing::ExitedWithCode(1), testing::Not(testing::HasSubstr("statics torn down")));
    EXPECT_EXIT(
        {
            std::atexit(toolkit_exit_guard_tests::tearDownStatics);
            ToolkitExitGuard::arm();
            ToolkitExitGuard::disarm();
            std::exit(0);
        },
        testing::ExitedWithCode(0), testing::HasSubstr("statics torn down"));
}
