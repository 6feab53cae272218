#include "TessaruneApp/QuitSignals.hpp"
#include "TessaruneApp/UntakenSignalGuard.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using namespace tessarune;

// SIGTERM while the main thread is held (a start-up step that never returns, so the event loop
// never takes the signal) still ends the program, as the signal itself would.
TEST(QuitSignalsDeathTest, ASignalAHeldLoopNeverTakesEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            ::raise(SIGTERM);
            // Held far longer than the guard's grace, then out as if nothing had happened.
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

// A signal the loop takes in time is left to the quit: the guard ends nothing, however long the
// main thread is busy afterwards.
TEST(QuitSignalsDeathTest, ASignalTheLoopTookIsLeftToTheQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int sockets[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sockets) != 0) {
                std::_Exit(2);
            }
            UntakenSignalGuard guard(sockets[1], std::chrono::milliseconds(100));
            const unsigned char number = SIGTERM;
            unsigned char taken = 0;
            if (::write(sockets[0], &number, 1) != 1 || ::read(sockets[1], &taken, 1) != 1) {
                std::_Exit(3);
            }
            // The quit takes its time: many times the grace.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}
