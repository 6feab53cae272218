#include "Platform/Linux/QtProcessRunner.hpp"
#include "Platform/Linux/XdgDefaultApplications.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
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

// The program quits while the desktop's tools have not answered: every question ends then, with a
// cancelled result, and what the tools started goes with them. A question left suspended would keep
// its coroutine frames (and the processes they hold) until the process exits.
TEST(DesktopToolsAtQuit, AQuitEndsEveryPendingQuestionAndWhatItsToolsStarted) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/at-quit");
    test::HangingTool settingsTool(folder + QStringLiteral("/xdg-settings"));
    test::HangingTool mimeTool(folder + QStringLiteral("/xdg-mime"));
    test::HangingTool otherTool(folder + QStringLiteral("/other-tool"));

    XdgDesktopAppIndex index(XdgDefaultApplications::Tools{settingsTool.path(), mimeTool.path()});
    int published = 0;
    QObject::connect(&index, &XdgDesktopAppIndex::desktopDefaultsPublished, [&] { ++published; });
    QtProcessRunner runner;
    std::optional<ProcessResult> direct;
    startDetached(&index, runner.run(otherTool.path(), {}, 60s), QStringLiteral("A question at quit"),
                  [&](ProcessResult result) { direct = std::move(result); });

    int publishedAtQuit = -1;
    QTimer quitOnceAsked;
    QObject::connect(&quitOnceAsked, &QTimer::timeout, [&] {
        if (settingsTool.started() && mimeTool.started() && otherTool.started()) {
            quitOnceAsked.stop();
            publishedAtQuit = published;
            QCoreApplication::quit();
        }
    });
    quitOnceAsked.start(5);
    QCoreApplication::exec();

    ASSERT_EQ(publishedAtQuit, 0) << "quit while the index was still asking";
    EXPECT_EQ(published, 1) << "the index's question ended with the quit";
    EXPECT_EQ(index.desktopDefaults(), DesktopDefaults{}) << "no answer stands in for one";
    ASSERT_TRUE(direct.has_value()) << "the direct question ended with the quit";
    EXPECT_TRUE(direct->cancelled);
    EXPECT_TRUE(direct->started);
    EXPECT_FALSE(direct->timedOut);
    EXPECT_FALSE(direct->succeeded());
    for (const test::HangingTool* tool : {&settingsTool, &mimeTool, &otherTool}) {
        EXPECT_TRUE(test::spinUntil([&] { return tool->allGone(); })) << qPrintable(tool->path());
    }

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
