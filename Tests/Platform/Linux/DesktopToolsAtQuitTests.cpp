#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/HangingTool.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/DetachedTask.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace tessarune;
using namespace std::chrono_literals;

// The program quits while a tool has not answered: every question ends then, with a cancelled
// result, and what the tool started goes with it. A question left suspended would keep its coroutine
// frames (and the processes they hold) until the process exits.
TEST(DesktopToolsAtQuit, AQuitEndsEveryPendingQuestionAndWhatItsToolsStarted) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/at-quit");
    test::HangingTool otherTool(folder + QStringLiteral("/other-tool"));

    QObject owner;
    QtProcessRunner runner;
    std::optional<ProcessResult> direct;
    startDetached(&owner, runner.run(otherTool.path(), {}, 60s), QStringLiteral("A question at quit"),
                  [&](ProcessResult result) { direct = std::move(result); });

    QTimer quitOnceAsked;
    QObject::connect(&quitOnceAsked, &QTimer::timeout, [&] {
        if (otherTool.started()) {
            quitOnceAsked.stop();
            QCoreApplication::quit();
        }
    });
    quitOnceAsked.start(5);
    QCoreApplication::exec();

    ASSERT_TRUE(direct.has_value()) << "the question ended with the quit";
    EXPECT_TRUE(direct->cancelled);
    EXPECT_TRUE(direct->started);
    EXPECT_FALSE(direct->timedOut);
    EXPECT_FALSE(direct->succeeded());
    EXPECT_TRUE(test::spinUntil([&] { return otherTool.allGone(); })) << qPrintable(otherTool.path());

    // The application goes on (as a test does): questions are asked and answered again.
    const ProcessResult later = test::awaitTask(runner.run(ProcessRunner::findProgram(QStringLiteral("true")), {}, 5s));
    EXPECT_TRUE(later.succeeded());
    EXPECT_FALSE(later.cancelled);
}

// On a loaded machine the quit's own event loop may get the processes' ends late: a main thread
// kept busy past a few seconds right after the tools were killed still sees every question end
// rather than leaving their coroutines behind.
TEST(DesktopToolsAtQuit, QuestionsEndWithTheQuitWhenTheMainThreadIsLateToSeeTheToolsGo) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/at-late-quit");
    test::HangingTool tool(folder + QStringLiteral("/slow-tool"));

    QtProcessRunner runner;
    std::optional<ProcessResult> result;
    QObject owner;
    startDetached(&owner, runner.run(tool.path(), {}, 60s), QStringLiteral("A question at a late quit"),
                  [&](ProcessResult answer) { result = std::move(answer); });

    QTimer quitOnceAsked;
    QObject::connect(&quitOnceAsked, &QTimer::timeout, [&] {
        if (tool.started()) {
            quitOnceAsked.stop();
            // Still pending when the loop ends, this busy spell comes first in the loop in which the
            // quit waits for the killed tools.
            QTimer::singleShot(0, [] { std::this_thread::sleep_for(4500ms); });
            QCoreApplication::quit();
        }
    });
    quitOnceAsked.start(5);
    QCoreApplication::exec();

    ASSERT_TRUE(result.has_value()) << "the question outlived the quit";
    EXPECT_TRUE(result->cancelled);
    EXPECT_TRUE(test::spinUntil([&] { return tool.allGone(); }));
}
