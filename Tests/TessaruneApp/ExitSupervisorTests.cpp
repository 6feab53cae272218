#include "Support/HeldStreams.hpp"
#include "Support/TornDownStatics.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ExitSupervisor.hpp"
#include "TessaruneApp/QuitSignals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

#include <unistd.h>

using namespace tessarune;
using namespace std::chrono_literals;

namespace exit_supervisor_tests {

// Standard error becomes a pipe filled to the brim that nobody reads, in blocking mode, as a stuck
// session log leaves it.
void holdStandardError() {
    static const test::FullPipe* const pipe = new test::FullPipe; // open, unread, till the end
    if (!pipe->made() || ::dup2(pipe->writeEnd(), STDERR_FILENO) < 0) {
        std::_Exit(90);
    }
}

// A ceiling for a process that should end by itself: one held by a write ends by SIGALRM instead,
// which no case expects.
void endByAlarmIfHeld() {
    ::alarm(20);
}

} // namespace exit_supervisor_tests

// Each end that cannot wait for the quit ends the process by itself, also while standard error takes
// nothing: a SIGTERM the held main thread never takes (as the signal's default would), the third
// signal (likewise), a way out that outlasts its bound (status 1), and an exit() while the loop runs
// (status 1, running none of the exit handlers set up before).
TEST(ExitSupervisorDeathTest, EveryEndThatCannotWaitEndsTheProcessWhateverStandardErrorDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using exit_supervisor_tests::endByAlarmIfHeld;
    using exit_supervisor_tests::holdStandardError;
    struct Case {
        const char* name;
        std::function<void()> end;
        std::function<bool(int)> status;
    };
    const Case cases[] = {
        {"a signal a held loop never takes",
         [] {
             QuitSignals quitSignals(200ms);
             ::raise(SIGTERM);
             for (;;) {
                 ::pause();
             }
         },
         testing::KilledBySignal(SIGTERM)},
        {"the third signal",
         [] {
             QuitSignals quitSignals;
             int heard = 0;
             QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&](int) { ++heard; });
             for (int i = 0; i < ExitSupervisor::limits.endAtOnceAfter; ++i) {
                 ::raise(SIGTERM);
                 test::spinUntil([&] { return heard > i; }, 10000);
             }
             std::_Exit(5);
         },
         testing::KilledBySignal(SIGTERM)},
        {"a way out past its bound",
         [] {
             ExitSupervisor::shared().reached(QStringLiteral("Quit: a step that hangs"));
             ExitSupervisor::shared().loopEnded(50ms);
             for (;;) {
                 ::pause();
             }
         },
         testing::ExitedWithCode(1)},
        {"an exit() while the loop runs",
         [] {
             std::atexit(test::tearDownStatics);
             ExitSupervisor::shared().loopBegins();
             std::exit(3);
         },
         testing::ExitedWithCode(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                holdStandardError();
                endByAlarmIfHeld();
                c.end();
            },
            c.status, "");
    }
}

// A signal the loop takes in time is left to the quit: nothing ends however long the main thread is
// busy afterwards, and once the way out is over an exit() runs every handler as usual.
TEST(ExitSupervisorDeathTest, WhatTheLoopTakesAndANormalEndAreLeftAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(test::tearDownStatics);
            // Long enough for a loaded machine's main thread to take the signal; the wait below is
            // longer than it by far.
            QuitSignals quitSignals(1500ms);
            bool heard = false;
            QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&](int) { heard = true; });
            ExitSupervisor::shared().loopBegins();
            ::raise(SIGTERM);
            if (!test::spinUntil([&] { return heard; }, 10000)) {
                std::_Exit(4);
            }
            // The quit takes its time: many times the bound of an untaken signal.
            std::this_thread::sleep_for(4s);
            ExitSupervisor::shared().loopEnded(1h);
            ExitSupervisor::shared().ended();
            std::exit(0);
        },
        testing::ExitedWithCode(test::tornDown), "");
}

// The terminal it was started from closed: SIGHUP reaches the event loop as SIGTERM does, so the
// quit runs. Started with SIGHUP ignored (nohup), it stays ignored: a SIGTERM raised after it is the
// first signal the loop hears.
TEST(ExitSupervisorDeathTest, SighupReachesTheQuitUnlessItWasIgnoredAtTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool ignoredAtStart : {false, true}) {
        SCOPED_TRACE(ignoredAtStart ? "ignored at the start" : "its default at the start");
        EXPECT_EXIT(
            {
                exit_supervisor_tests::endByAlarmIfHeld();
                if (ignoredAtStart) {
                    ::signal(SIGHUP, SIG_IGN);
                }
                QuitSignals quitSignals;
                int first = 0;
                QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&](int number) {
                    if (first == 0) {
                        first = number;
                    }
                });
                ::raise(SIGHUP);
                ::raise(SIGTERM);
                if (!test::spinUntil([&] { return first != 0; }, 10000)) {
                    std::_Exit(4);
                }
                std::_Exit(first);
            },
            testing::ExitedWithCode(ignoredAtStart ? SIGTERM : SIGHUP), "");
    }
}
