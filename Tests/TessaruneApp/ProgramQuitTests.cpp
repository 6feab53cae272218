#include "Support/TestEnvironment.hpp"
#include "TessaruneApp/ApplicationRoot.hpp"
#include "TessaruneApp/ProgramQuit.hpp"
#include "TessaruneApp/QuitSignals.hpp"
#include "TessaruneApp/ReopenChannel.hpp"
#include "TessaruneApp/ShellFakes.hpp"
#include "TessaruneApp/TessaruneShell.hpp"
#include "Data/Stores/GlobalLibraryController.hpp"
#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/HangingTool.hpp"
#include "Support/ScriptableLibraryStore.hpp"
#include "Support/TornDownStatics.hpp"
#include "Utilities/DetachedTask.hpp"
#include "Utilities/Logging/LogSink.hpp"
#include "Utilities/PictureDecodes.hpp"

#include <QApplication>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <unistd.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

// However the event loop ends, the quit takes the same steps in the same order, each said in its
// own log category: asked, the inputs stopped (the ring's triggers, the reopen channel) and the
// shown windows closed before the loop ends, then the Settings window, the edits, the shell and
// the stores. A second ask while it is under way changes nothing.
TEST(ProgramQuit, TakesItsStepsInOrderAndSaysEach) {
    struct Case {
        const char* name;
        bool asked; // Ctrl+Q, a signal, a relaunch, a self-test; otherwise the loop ends another way
        int status;
    };
    for (const Case& c : {Case{"asked", true, 0}, Case{"asked with a status (a self-test)", true, 2},
                          Case{"the loop ended another way", false, 3}}) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        test::FakePlatform fakes;
        auto root = std::make_unique<ApplicationRoot>(fakes.services());
        TessaruneShell::Parts parts;
        auto* runtime = new test::RecordingRingRuntime;
        parts.runtime.reset(runtime);
        parts.onboarding = std::make_unique<test::RecordingOnboarding>();
        parts.alerts = std::make_unique<test::RecordingAlerts>();
        parts.writeLine = [](const QString&) {};
        auto shell = std::make_unique<TessaruneShell>(*root, std::move(parts));
        ASSERT_TRUE(shell->listenForReopen(test::TemporaryXdgFolders::root() + QStringLiteral("/quit.lock")));
        ProgramQuit quit(root, shell);
        QWidget window;
        window.show();

        QTimer::singleShot(0, qApp, [&] {
            if (c.asked) {
                quit.request(QStringLiteral("Asked by the test"), c.status);
                quit.request(QStringLiteral("Asked again"), 9);
            } else {
                QCoreApplication::exit(c.status);
            }
        });
        // The program's own loop: the quit ends it (and leaves no later loop ended before it runs).
        EXPECT_EQ(QCoreApplication::exec(), c.status);
        EXPECT_EQ(window.isVisible(), !c.asked);
        EXPECT_EQ(runtime->count(QStringLiteral("stop")), c.asked ? 1 : 0);
        EXPECT_EQ(shell->listensForReopen(), !c.asked);

        quit.finish(c.status, std::chrono::seconds(1));
        EXPECT_EQ(shell, nullptr);
        EXPECT_EQ(root, nullptr);
        QStringList steps;
        for (const LogEntry& entry : log.entries()) {
            if (entry.category.endsWith(QStringLiteral(".quit"))) {
                steps << entry.message;
            }
        }
        const QStringList expected =
            c.asked ? QStringList{u"Asked by the test"_s, u"Quit: inputs stopped"_s, u"Quit: windows closed (1)"_s, u"Asked again: the"_s,
                                  u"Quit: no desktop tool run"_s, u"Quit: no Settings window"_s, u"Quit: edits settled"_s,
                                  u"Quit: shell gone"_s, u"Quit: stores closed"_s, u"Tessarune ended"_s}
                    : QStringList{u"Quit: the event"_s, u"Quit: inputs stopped"_s, u"Quit: no desktop tool run"_s,
                                  u"Quit: no Settings window"_s, u"Quit: edits settled"_s, u"Quit: shell gone"_s,
                                  u"Quit: stores closed"_s, u"Tessarune ended"_s};
        // Each line begins as expected; the rest carries counts and times.
        ASSERT_EQ(steps.size(), expected.size()) << qPrintable(steps.join(u'\n'));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            EXPECT_TRUE(steps[i].startsWith(expected[i])) << qPrintable(steps[i]) << " / " << qPrintable(expected[i]);
        }
    }
}

namespace program_quit_tests {

// A root on fakes and a shell over it, as the program makes them, the library's store replaced by
// one the test scripts.
struct QuitParts {
    test::FakePlatform fakes;
    std::unique_ptr<ApplicationRoot> root = std::make_unique<ApplicationRoot>(fakes.services());
    std::shared_ptr<test::ScriptableLibraryStore> library = std::make_shared<test::ScriptableLibraryStore>();
    std::unique_ptr<TessaruneShell> shell;

    QuitParts() {
        root->library().setup(library);
        TessaruneShell::Parts parts;
        parts.runtime = std::make_unique<test::RecordingRingRuntime>();
        parts.onboarding = std::make_unique<test::RecordingOnboarding>();
        parts.alerts = std::make_unique<test::RecordingAlerts>();
        parts.writeLine = [](const QString&) {};
        shell = std::make_unique<TessaruneShell>(*root, std::move(parts));
    }

    // An edit of the library under way when the loop ends another way (as a relaunch ended it):
    // its write held by the store until `release`.
    void endTheLoopWithAnEditHeld() {
        library->holdWrites = true;
        startDetached(qApp, root->library().addAction(SavedAction(QUuid::createUuid(), u"held"_s, Action::text(u"secret"_s))),
                      u"an edit at the quit"_s);
        QTimer::singleShot(0, qApp, [this] {
            ASSERT_TRUE(test::spinUntil([&] { return library->heldWrites() == 1; }));
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }
    void release() {
        library->holdWrites = false;
        library->release(0);
    }
};

QStringList quitLines(const LogCapture& log) {
    QStringList lines;
    for (const LogEntry& entry : log.entries()) {
        if (entry.category.endsWith(u".quit"_s)) {
            lines << entry.message;
        }
    }
    return lines;
}

} // namespace program_quit_tests

// A signal that comes while the edits settle, after the loop ended another way (a relaunch), only
// says so: the edit waiting for its write still reaches the store.
TEST(ProgramQuit, ASignalWhileTheEditsSettleOnlySaysSo) {
    program_quit_tests::QuitParts q;
    LogCapture log;
    ProgramQuit quit(q.root, q.shell);
    q.endTheLoopWithAnEditHeld();
    QTimer::singleShot(0, qApp, [&] {
        quit.request(u"Ending on signal 15"_s);
        q.release();
    });
    quit.finish(0, std::chrono::seconds(30));
    const QStringList lines = program_quit_tests::quitLines(log);
    EXPECT_TRUE(lines.contains(u"Ending on signal 15: the event loop has ended; the quit goes on"_s)) << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(lines.filter(u"Quit: edits settled"_s).size(), 1) << qPrintable(lines.join(u'\n'));
    ASSERT_EQ(q.library->stored.savedActions.size(), 1u) << "the edit reached its store";
}

// A write that fails while the edits settle is made once more; one that still fails is not called
// settled: the quit names it by its store and label, never by the action's contents.
TEST(ProgramQuit, AWriteThatFailsWhileTheEditsSettleIsNamedNotSettled) {
    struct Case {
        const char* name;
        int failing;
        int saves;
        bool stored;
    };
    for (const Case& c : {Case{"failed once, stored at the retry", 1, 2, true}, Case{"failed twice: lost", 2, 2, false}}) {
        SCOPED_TRACE(c.name);
        program_quit_tests::QuitParts q;
        LogCapture log;
        ProgramQuit quit(q.root, q.shell);
        q.endTheLoopWithAnEditHeld();
        q.library->failingWrites = c.failing;
        q.release();
        quit.finish(0, std::chrono::seconds(30));
        EXPECT_EQ(q.library->saves, c.saves);
        EXPECT_EQ(q.library->stored.savedActions.size(), c.stored ? 1u : 0u);
        const QString lines = program_quit_tests::quitLines(log).join(u'\n');
        EXPECT_EQ(lines.contains(u"Quit: edits settled"_s), c.stored) << qPrintable(lines);
        EXPECT_EQ(lines.contains(u"Quit: edits not settled after"_s), !c.stored) << qPrintable(lines);
        if (!c.stored) {
            EXPECT_TRUE(lines.contains(u"(1 failed writes: library [アクション保存])"_s)) << qPrintable(lines);
        }
        EXPECT_FALSE(lines.contains(u"secret"_s));
    }
}

// A write that failed while the program ran (a full disk, Settings open) is named at the quit, which
// then does not call the edits settled; a write of that store stored since puts it behind.
TEST(ProgramQuit, AWriteThatFailedBeforeTheQuitIsNamedUntilOneIsStored) {
    for (const bool storedSince : {false, true}) {
        SCOPED_TRACE(storedSince ? "a write stored since" : "nothing stored since");
        program_quit_tests::QuitParts q;
        LogCapture log;
        ProgramQuit quit(q.root, q.shell);
        q.library->failingWrites = 1;
        test::awaitTask(q.root->library().addAction(SavedAction(QUuid::createUuid(), u"lost"_s, Action::text(u"secret"_s))));
        EXPECT_EQ(q.library->saves, 1) << "made once while the program runs";
        if (storedSince) {
            test::awaitTask(q.root->library().addAction(SavedAction(QUuid::createUuid(), u"kept"_s, Action::text(u"secret"_s))));
        }
        quit.finish(0, std::chrono::seconds(30));
        const QString lines = program_quit_tests::quitLines(log).join(u'\n');
        EXPECT_EQ(lines.contains(u"Quit: edits settled"_s), storedSince) << qPrintable(lines);
        EXPECT_EQ(lines.contains(u"(1 failed writes: library [アクション保存])"_s), !storedSince) << qPrintable(lines);
        EXPECT_FALSE(lines.contains(u"secret"_s));
    }
}

// A way out that outlasts its bound is ended by the watchdog, which names the last step reached; one
// disarmed in time does nothing.
TEST(ProgramQuit, TheWatchdogEndsAWayOutThatOutlastsItsBound) {
    {
        program_quit_tests::QuitParts q;
        LogCapture log;
        std::atomic<bool> overran{false};
        QString lastStep;
        ProgramQuit quit(q.root, q.shell,
                         // Long enough for the way out to reach the settle on a loaded machine.
                         ProgramQuit::Bounds{std::chrono::milliseconds(2000), [&](const QString& step) {
                                                 lastStep = step;
                                                 overran = true;
                                             }});
        q.endTheLoopWithAnEditHeld();
        // The held write is let go only once the watchdog has spoken (the process goes on here).
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (overran) {
                watch.stop();
                q.release();
            }
        });
        watch.start(5);
        quit.finish(0, std::chrono::seconds(60));
        ASSERT_TRUE(overran);
        EXPECT_EQ(lastStep, u"Quit: edits settling"_s);
        EXPECT_TRUE(log.contains(u"Quit: not ended 2000 ms after the event loop; the last step reached: Quit: edits settling; ending now"_s,
                                 u"quit"_s))
            << qPrintable(program_quit_tests::quitLines(log).join(u'\n'));
    }
    std::atomic<bool> fired{false};
    ExitSupervisor::shared().loopEnded(std::chrono::hours(1), [&](const QString&) { fired = true; });
    ExitSupervisor::shared().ended();
    EXPECT_FALSE(fired);
}

// Two signals go the quit's way; the third ends the process at once, as the signal itself would,
// wherever the quit waits.
TEST(ProgramQuitDeathTest, TheThirdSignalEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals quitSignals;
            int heard = 0;
            QObject::connect(&quitSignals, &QuitSignals::quitRequested, [&](int) { ++heard; });
            for (int i = 0; i < ExitSupervisor::limits.endAtOnceAfter; ++i) {
                ::raise(SIGTERM);
                test::spinUntil([&] { return heard > i || i + 1 == ExitSupervisor::limits.endAtOnceAfter; }, 10000);
            }
            std::_Exit(heard == ExitSupervisor::limits.endAtOnceAfter - 1 ? 0 : 5);
        },
        testing::KilledBySignal(SIGTERM), "signalled again; ending at once");
}

// A desktop tool's run under way when the loop ends is left to the quit, which ends it as a step of
// its own once the inputs have stopped (the ring can start no new one by then).
TEST(ProgramQuit, EndsTheDesktopToolsRunsAsAStepAfterTheInputsStop) {
    using namespace std::chrono_literals;
    program_quit_tests::QuitParts q;
    LogCapture log;
    ProgramQuit quit(q.root, q.shell);
    test::HangingTool tool(test::TemporaryXdgFolders::root() + u"/quit-tool/tool"_s);
    QtProcessRunner runner;
    std::optional<ProcessResult> result;
    QObject owner;
    startDetached(&owner, runner.run(tool.path(), {}, 60s), u"a run at the quit"_s,
                  [&](ProcessResult answer) { result = std::move(answer); });
    QTimer::singleShot(0, qApp, [&] {
        ASSERT_TRUE(test::spinUntil([&] { return tool.started(); }));
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_FALSE(result.has_value()) << "the loop's end leaves the run to the quit";

    quit.finish(0, 1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->cancelled);
    const QStringList lines = program_quit_tests::quitLines(log);
    const qsizetype stopped = lines.indexOf(QRegularExpression(u"Quit: inputs stopped.*"_s));
    const qsizetype ended = lines.indexOf(u"Quit: desktop tools' runs ended (1)"_s);
    EXPECT_GE(stopped, 0) << qPrintable(lines.join(u'\n'));
    EXPECT_GT(ended, stopped) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(test::spinUntil([&] { return tool.allGone(); }));
}

// Without a test's stand-in, the watchdog ends the process itself, with status 1, wherever the main
// thread waits.
TEST(ProgramQuitDeathTest, TheWatchdogEndsTheProcessWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExitSupervisor::shared().reached(u"Quit: a step that hangs"_s);
            ExitSupervisor::shared().loopEnded(std::chrono::milliseconds(50));
            for (;;) {
                ::pause();
            }
        },
        testing::ExitedWithCode(1), "");
}

// A picture decode that does not stop is left behind, and the guard stays: main's return ends the
// process with the quit's status, running none of the exit handlers under the decode.
TEST(ProgramQuitDeathTest, ADecodeLeftBehindKeepsTheExitHandlersFromRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(test::tearDownStatics);
            ExitSupervisor::shared().loopBegins();
            PictureDecodes::run([] {
                for (;;) {
                    ::pause(); // a decode that never reads again
                }
            });
            program_quit_tests::QuitParts q;
            ProgramQuit quit(q.root, q.shell);
            quit.finish(5, std::chrono::seconds(1));
            std::exit(5);
        },
        testing::ExitedWithCode(5), "");
}
