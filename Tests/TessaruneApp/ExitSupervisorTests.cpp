#include "Support/HeldStreams.hpp"
#include "Support/TornDownStatics.hpp"
#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ExitSupervisor.hpp"
#include "TessaruneApp/QuitSignals.hpp"
#include "Utilities/Logging/LogSink.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessarune;
using namespace std::chrono_literals;

namespace exit_supervisor_tests {

// A ceiling for a process that should end by itself: one held by a write ends by SIGALRM instead,
// which no case expects.
void endByAlarmIfHeld() {
    ::alarm(20);
}

// The ends that cannot wait for the quit, each taken by a child of this test binary, and how each
// must end it: a SIGTERM the held main thread never takes (as the signal's default would), the third
// signal (likewise), a way out that outlasts its bound (status 1), and an exit() while the loop runs
// (status 1, running none of the exit handlers set up before).
struct End {
    const char* name;
    std::function<void()> take;
    bool bySignal;
    int number; // the signal, or the exit status
};

const std::vector<End>& ends() {
    static const std::vector<End> all{
        {"a signal a held loop never takes",
         [] {
             QuitSignals quitSignals(200ms);
             ::raise(SIGTERM);
             for (;;) {
                 ::pause();
             }
         },
         true, SIGTERM},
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
         true, SIGTERM},
        {"a way out past its bound",
         [] {
             ExitSupervisor::shared().reached(QStringLiteral("Quit: a step that hangs"));
             ExitSupervisor::shared().loopEnded(50ms);
             for (;;) {
                 ::pause();
             }
         },
         false, 1},
        {"an exit() while the loop runs",
         [] {
             std::atexit(test::tearDownStatics);
             ExitSupervisor::shared().loopBegins();
             std::exit(3);
         },
         false, 1},
    };
    return all;
}

constexpr char endVariable[] = "TESSARUNE_TEST_EXIT_END";

// This test binary again, its standard error a full pipe nobody reads (in blocking mode, as a stuck
// session log leaves it) from before its log is set up, and its log written there: it takes end
// `which` and its wait status is answered.
int statusOfAChildTaking(std::size_t which) {
    test::FullPipe pipe;
    if (!pipe.made()) {
        return -1;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).rfind("TESSARUNE_QUIET_LOG=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("TESSARUNE_TEST_LOG_TO_STDERR=1");
    environment.push_back(std::string(endVariable) + "=" + std::to_string(which));
    std::vector<std::string> arguments{"/proc/self/exe", "--gtest_filter=ExitSupervisorDeathTest.DISABLED_TakesTheEndItIsTold",
                                       "--gtest_also_run_disabled_tests"};
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (std::string& text : strings) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe.writeEnd(), STDERR_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return status;
}

} // namespace exit_supervisor_tests

// Each end that cannot wait for the quit ends the process by itself while standard error takes
// nothing: the child's log writes to the full pipe, and what the ends flush first waits in vain.
TEST(ExitSupervisorDeathTest, EveryEndThatCannotWaitEndsTheProcessWhateverStandardErrorDoes) {
    const auto& ends = exit_supervisor_tests::ends();
    for (std::size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(ends[i].name);
        const int status = exit_supervisor_tests::statusOfAChildTaking(i);
        ASSERT_NE(status, -1) << "the child could not be started";
        if (ends[i].bySignal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ends[i].number)
                << "status " << status << (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "");
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ends[i].number)
                << "status " << status << (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : "");
        }
    }
}

// The child's side of the test above; run only by it. Exit statuses 90 and up are its own failures.
TEST(ExitSupervisorDeathTest, DISABLED_TakesTheEndItIsTold) {
    const char* which = std::getenv(exit_supervisor_tests::endVariable);
    if (which == nullptr) {
        std::_Exit(90);
    }
    exit_supervisor_tests::endByAlarmIfHeld();
    // The log's stream takes nothing: a line stays queued, so every flush below waits its limit out.
    LogSink::writeRaw("a line standard error never takes\n");
    if (LogSink::flush(100ms)) {
        std::_Exit(91);
    }
    exit_supervisor_tests::ends().at(std::size_t(std::atoi(which))).take();
    std::_Exit(92);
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
