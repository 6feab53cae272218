#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Support/HeldStreams.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace launch_wait_live {

// What a launch blocked behind the stopped copy `copy` says while it waits.
QString waitingLine(pid_t copy) {
    return u"Tessarune is already running (process %1) and does not answer yet (starting or ending); waiting for it"_s.arg(copy);
}

// The file a process runs now: the launcher, or the program once the launcher has become it.
QString runningFile(qint64 pid) {
    return QFileInfo(QFileInfo(u"/proc/%1/exe"_s.arg(pid)).symLinkTarget()).fileName();
}

} // namespace launch_wait_live

// A running copy that is stopped once it is ready: it takes a launch's request and answers nothing
// until the test lets it go on.
class LaunchWaitLive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
        first.emplace(QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(first->waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first->log());
        copy = pid_t(first->process().processId());
        ASSERT_EQ(::kill(copy, SIGSTOP), 0);
        stopped = true;
    }
    void TearDown() override {
        if (stopped) {
            ::kill(copy, SIGCONT);
        }
    }

    void goOn() {
        stopped = false;
        ASSERT_EQ(::kill(copy, SIGCONT), 0);
    }
    // The copy heard the launch, and ends by its quit.
    void expectReopenedThenEnd() {
        EXPECT_TRUE(first->waitForLog(u"Reopen requested by another launch"_s)) << qPrintable(first->log());
        first->process().terminate();
        ASSERT_TRUE(first->waitForExit()) << qPrintable(first->log());
        EXPECT_EQ(first->process().exitCode(), 0) << qPrintable(first->log());
    }

    std::optional<live::ProgramUnderTest> first;
    pid_t copy = 0;
    bool stopped = false;
};

// A launch behind a copy that is stopped (it takes the request and never answers): within the
// launcher's first ask, before it becomes the program, the launch says on its terminal what it waits
// for, once; when the copy goes on, the launch has it open Settings and ends.
TEST_F(LaunchWaitLive, ALaunchBehindAStoppedCopySaysWhatItWaitsFor) {
    const QString waiting = launch_wait_live::waitingLine(copy);
    // The program marks its start in the log: the launcher's lines come before it.
    QProcessEnvironment timed = QProcessEnvironment::systemEnvironment();
    timed.insert(u"TESSARUNE_TIMING"_s, u"1"_s);
    live::ProgramUnderTest second(timed);
    ASSERT_TRUE(second.waitForLog(waiting)) << qPrintable(second.log());
    // Said by the launcher, which asks for three seconds before it becomes the program.
    ASSERT_TRUE(second.waitForLog(u"timing main "_s)) << qPrintable(second.log());
    EXPECT_LT(second.log().indexOf(waiting), second.log().indexOf(u"timing main "_s))
        << "said only once the launch had become the program\n"
        << qPrintable(second.log());

    ASSERT_NO_FATAL_FAILURE(goOn());
    ASSERT_TRUE(second.waitForExit()) << qPrintable(second.log());
    EXPECT_EQ(second.process().exitCode(), 0) << qPrintable(second.log());
    EXPECT_TRUE(second.log().contains(u"(process %1); it opens its Settings window"_s.arg(copy))) << qPrintable(second.log());
    EXPECT_EQ(second.log().count(u"waiting for it"_s), 1) << qPrintable(second.log());
    expectReopenedThenEnd();
}

// The same launch with its standard error a pipe that is full and that nobody reads: the launcher's
// line that it waits is not taken, and the launch goes on all the same, becoming the program when its
// ask is over. The program says the line itself once the pipe is read, and when the copy goes on the
// launch has it open Settings and ends.
TEST_F(LaunchWaitLive, AFullPipeDoesNotHoldTheLauncherInItsAsk) {
    test::FullPipe pipe;
    ASSERT_TRUE(pipe.made());
    live::ProgramOnAStream second(pipe.writeEnd());
    const qint64 launch = second.process().processId();
    const bool wentOn =
        live::waitUntil([&] { return launch_wait_live::runningFile(launch) == u"tessarune-program"_s || !second.running(); });
    if (!wentOn) {
        live::reportWhereProcessWaits(launch, u"the launcher did not become the program"_s);
    }
    ASSERT_TRUE(wentOn) << "the launcher is held by its standard error";
    ASSERT_TRUE(second.running()) << "the launch ended behind a stopped copy: " << second.process().exitCode();

    ASSERT_TRUE(pipe.readUntil(launch_wait_live::waitingLine(copy).toStdString())) << pipe.read();
    ASSERT_NO_FATAL_FAILURE(goOn());
    ASSERT_TRUE(live::waitUntil([&] {
        pipe.read();
        return !second.running();
    })) << pipe.read();
    EXPECT_EQ(second.process().exitCode(), 0) << pipe.read();
    EXPECT_TRUE(pipe.readUntil(u"(process %1); it opens its Settings window"_s.arg(copy).toStdString())) << pipe.read();
    EXPECT_EQ(QString::fromStdString(pipe.read()).count(u"waiting for it"_s), 1) << pipe.read();
    expectReopenedThenEnd();
}
