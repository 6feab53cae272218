#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/FakeTool.hpp"
#include "Support/HangingTool.hpp"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>

#include <csignal>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// An executable shell script of the test with that body.
QString script(const QByteArray& body) {
    static int made = 0;
    return test::writeScript(test::TemporaryXdgFolders::root() + QStringLiteral("/tool%1").arg(++made), body);
}

} // namespace

TEST(QtProcessRunner, RunsTheProgramWithItsArgumentsAndCollectsItsOutput) {
    const QString tool = script("printf '%s|' \"$@\"; cat; echo oops >&2; exit 3\n");
    QtProcessRunner runner;
    const ProcessResult result =
        awaitTask(runner.run(tool, {QStringLiteral("a b"), QStringLiteral("$HOME;"), QString()}, 5s));
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.normalExit);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_FALSE(result.succeeded());
    // Arguments arrive unchanged and stdin is empty.
    EXPECT_EQ(result.standardOutput, "a b|$HOME;||");
    EXPECT_EQ(result.standardError, "oops\n");

    // A program that ends at once still counts as started.
    const ProcessResult quick = awaitTask(runner.run(ProcessRunner::findProgram(QStringLiteral("true")), {}, 5s));
    EXPECT_TRUE(quick.succeeded());
}

TEST(QtProcessRunner, StopsAProgramThatOverrunsItsTimeLimit) {
    const QString tool = script("exec sleep 30\n");
    QtProcessRunner runner;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult result = awaitTask(runner.run(tool, {}, 300ms));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.normalExit);
    EXPECT_FALSE(result.succeeded());
}

// A program run for its answer leads a process group of its own: what it started (here a child
// blocked on a FIFO) goes with it when it overruns its time limit and when its runner goes, instead
// of living on under init.
TEST(QtProcessRunner, AProgramAndWhatItStartedEndOnTheDeadlineAndWithTheRunner) {
    {
        SCOPED_TRACE("the deadline");
        test::HangingTool tool(test::TemporaryXdgFolders::root() + QStringLiteral("/deadline/tool"));
        QtProcessRunner runner;
        const ProcessResult result = awaitTask(runner.run(tool.path(), {}, 3s));
        EXPECT_TRUE(result.timedOut);
        ASSERT_TRUE(tool.started());
        EXPECT_TRUE(test::spinUntil([&] { return tool.allGone(); }));
    }
    {
        SCOPED_TRACE("the runner goes");
        test::HangingTool tool(test::TemporaryXdgFolders::root() + QStringLiteral("/runner/tool"));
        auto runner = std::make_unique<QtProcessRunner>();
        QCoro::Task<ProcessResult> running = runner->run(tool.path(), {}, 60s);
        ASSERT_TRUE(test::spinUntil([&] { return tool.started(); }, 20000));
        runner.reset();
        EXPECT_TRUE(test::spinUntil([&] { return tool.allGone(); }));
        // The run ends by itself, without its runner.
        EXPECT_FALSE(awaitTask(std::move(running)).succeeded());
    }
    {
        SCOPED_TRACE("a program that ended by itself");
        // What it started in the background (a shortcut's script starting an application) lives on.
        QtProcessRunner runner;
        const ProcessResult result = awaitTask(runner.run(script("sleep 300 >/dev/null 2>&1 &\necho $!\n"), {}, 10s));
        ASSERT_TRUE(result.succeeded());
        const qint64 left = result.standardOutput.trimmed().toLongLong();
        ASSERT_GT(left, 0);
        EXPECT_TRUE(test::liveProcessStat(left));
        ::kill(pid_t(left), SIGKILL);
    }
}

TEST(QtProcessRunner, KeepsAtMostTheCapOfEachOutput) {
    QtProcessRunner runner;
    const QString yes = ProcessRunner::findProgram(QStringLiteral("yes"));
    ASSERT_FALSE(yes.isEmpty());
    const ProcessResult flood = awaitTask(runner.run(yes, {}, 500ms));
    EXPECT_TRUE(flood.timedOut);
    EXPECT_EQ(flood.standardOutput.size(), ProcessRunner::outputCap);
    EXPECT_TRUE(flood.standardOutput.startsWith("y\ny\n"));

    // A launcher's messages are capped the same way.
    const QString noisy = script("head -c 200000 /dev/zero | tr '\\0' e >&2; exit 2\n");
    const ProcessResult launched = awaitTask(runner.runLauncher(noisy, {}, 5s));
    EXPECT_EQ(launched.exitCode, 2);
    EXPECT_EQ(launched.standardError, QByteArray(ProcessRunner::outputCap, 'e'));
}

// A launcher leaves a program behind that writes after the launcher has gone: it must not die of a
// broken pipe, and the run must not wait for it.
TEST(QtProcessRunner, ALauncherIsWaitedForAloneAndWhatItLeftLivesOn) {
    const QString folder = test::TemporaryXdgFolders::root();
    // What it leaves behind writes only once the test says "go", after the run has ended.
    const QString launcher = script("cd \"$1\"\n( while [ ! -e go ]; do sleep 0.02; done; echo late; echo late >&2; echo alive > left ) &\n"
                                    "echo 'started it' >&2; echo out; exit 0\n");
    QtProcessRunner runner;
    const ProcessResult result = awaitTask(runner.runLauncher(launcher, {folder}, 10s));
    EXPECT_TRUE(result.succeeded()) << "the run waited for what the launcher started";
    EXPECT_EQ(result.standardError, "started it\n");
    EXPECT_TRUE(result.standardOutput.isEmpty());
    test::writeFile(folder + QStringLiteral("/go"), "");
    EXPECT_TRUE(test::spinUntil([&] { return test::readFile(folder + QStringLiteral("/left")) == "alive\n"; }));
}

TEST(QtProcessRunner, RefusesWhatIsNotAnAbsoluteProgramPath) {
    QtProcessRunner runner;
    for (const QString& program : {QStringLiteral("sh"), QStringLiteral("./tool"), QString(), QStringLiteral("/nonexistent/tool")}) {
        SCOPED_TRACE(program.toStdString());
        const ProcessResult result = awaitTask(runner.run(program, {QStringLiteral("-c"), QStringLiteral("true")}, 5s));
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.succeeded());
    }
}

TEST(QtProcessRunner, StartsADetachedProgramInItsFolderOrSaysWhyNot) {
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/work dir");
    QDir().mkpath(folder);
    // The program writes its arguments, its folder and its stdin to a file, then renames it into place.
    const QString tool = script("{ printf '%s|' \"$@\"; pwd; cat; } > out.part && mv out.part out\n");
    QtProcessRunner runner;
    EXPECT_EQ(runner.startDetached(tool, {QStringLiteral("a b"), QStringLiteral("$HOME;")}, folder), QString());
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(folder + QStringLiteral("/out")); }, 60000));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/out")), "a b|$HOME;|" + folder.toUtf8() + "\n");

    // Its output goes to the null device, never to this program's own streams.
    const QString streams = script("a=$(readlink /proc/$$/fd/1); b=$(readlink /proc/$$/fd/2)\n"
                                   "printf '%s\\n%s\\n' \"$a\" \"$b\" > streams.part && mv streams.part streams\n");
    EXPECT_EQ(runner.startDetached(streams, {}, folder), QString());
    ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(folder + QStringLiteral("/streams")); }, 60000));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/streams")), "/dev/null\n/dev/null\n");

    // Refused or failed starts say why.
    EXPECT_FALSE(runner.startDetached(QStringLiteral("sh"), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(QString(), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(QStringLiteral("/nonexistent/bin/tool"), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(tool, {}, folder + QStringLiteral("/no/such/folder")).isEmpty());
}

// The program ignores SIGPIPE; what it starts, by each way it starts programs, has SIGPIPE's default
// (a pipeline in a started program ends when its reader does).
TEST(QtProcessRunner, WhatItStartsDoesNotInheritAnIgnoredSigpipe) {
    struct sigaction before {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    const QString folder = test::TemporaryXdgFolders::root() + QStringLiteral("/pipe signal");
    QDir().mkpath(folder);
    // The started program's ignored signals, as the kernel keeps them, on standard error and in a file.
    const QString tool = script("grep '^SigIgn:' /proc/$$/status > \"$1/ignored.part\"; cat \"$1/ignored.part\" >&2\n"
                                "mv \"$1/ignored.part\" \"$1/ignored\"\n");
    const auto ignoresSigpipe = [](const QByteArray& line) {
        bool read = false;
        const qulonglong mask = line.trimmed().split('\t').value(1).toULongLong(&read, 16);
        EXPECT_TRUE(read) << line.toStdString();
        return (mask & (1ULL << (SIGPIPE - 1))) != 0;
    };
    QtProcessRunner runner;
    const ProcessResult run = awaitTask(runner.run(tool, {folder}, 10s));
    EXPECT_FALSE(ignoresSigpipe(run.standardError)) << "run";
    const ProcessResult launched = awaitTask(runner.runLauncher(tool, {folder}, 10s));
    EXPECT_FALSE(ignoresSigpipe(launched.standardError)) << "a launcher";
    QFile::remove(folder + QStringLiteral("/ignored"));
    EXPECT_EQ(runner.startDetached(tool, {folder}, folder), QString());
    EXPECT_TRUE(test::spinUntil([&] { return QFile::exists(folder + QStringLiteral("/ignored")); }, 60000));
    EXPECT_FALSE(ignoresSigpipe(test::readFile(folder + QStringLiteral("/ignored")))) << "started on its own";
    ::sigaction(SIGPIPE, &before, nullptr);
}

TEST(ProcessRunner, FindsProgramsOnlyThroughPath) {
    EXPECT_FALSE(ProcessRunner::findProgram(QStringLiteral("sh")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QStringLiteral("/bin/sh")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QStringLiteral("no-such-program-here")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QString()).isEmpty());
}
