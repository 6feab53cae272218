#include "Platform/Linux/QtProcessRunner.hpp"
#include "Support/TestEnvironment.hpp"
#include "Support/TestFiles.hpp"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// An executable shell script of the test with that body.
QString script(const QByteArray& body) {
    const QString path = test::TemporaryXdgFolders::root() + QStringLiteral("/tool");
    test::writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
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
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(folder + QStringLiteral("/out")) && timer.elapsed() < 5000) {
        QThread::msleep(10);
    }
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/out")), "a b|$HOME;|" + folder.toUtf8() + "\n");

    // Refused or failed starts say why.
    EXPECT_FALSE(runner.startDetached(QStringLiteral("sh"), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(QString(), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(QStringLiteral("/nonexistent/bin/tool"), {}, QString()).isEmpty());
    EXPECT_FALSE(runner.startDetached(tool, {}, folder + QStringLiteral("/no/such/folder")).isEmpty());
}

TEST(ProcessRunner, FindsProgramsOnlyThroughPath) {
    EXPECT_FALSE(ProcessRunner::findProgram(QStringLiteral("sh")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QStringLiteral("/bin/sh")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QStringLiteral("no-such-program-here")).isEmpty());
    EXPECT_TRUE(ProcessRunner::findProgram(QString()).isEmpty());
}
