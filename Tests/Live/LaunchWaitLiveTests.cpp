#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessarune;
using namespace Qt::StringLiterals;

// A launch behind a copy that is stopped (it takes the request and never answers): within the
// launcher's first ask, before it becomes the program, the launch says on its terminal what it waits
// for, once; when the copy goes on, the launch has it open Settings and ends.
TEST(LaunchWaitLive, ALaunchBehindAStoppedCopySaysWhatItWaitsFor) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    live::ProgramUnderTest first(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(first.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(first.log());
    const pid_t copy = pid_t(first.process().processId());
    ASSERT_EQ(::kill(copy, SIGSTOP), 0);
    auto resume = qScopeGuard([copy] { ::kill(copy, SIGCONT); });

    const QString waiting = u"Tessarune is already running (process %1) and does not answer yet (starting or ending); "
                            u"waiting for it"_s.arg(copy);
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

    resume.dismiss();
    ASSERT_EQ(::kill(copy, SIGCONT), 0);
    ASSERT_TRUE(second.waitForExit()) << qPrintable(second.log());
    EXPECT_EQ(second.process().exitCode(), 0) << qPrintable(second.log());
    EXPECT_TRUE(second.log().contains(u"(process %1); it opens its Settings window"_s.arg(copy))) << qPrintable(second.log());
    EXPECT_EQ(second.log().count(u"waiting for it"_s), 1) << qPrintable(second.log());
    EXPECT_TRUE(first.waitForLog(u"Reopen requested by another launch"_s)) << qPrintable(first.log());

    first.process().terminate();
    ASSERT_TRUE(first.waitForExit()) << qPrintable(first.log());
    EXPECT_EQ(first.process().exitCode(), 0) << qPrintable(first.log());
}
