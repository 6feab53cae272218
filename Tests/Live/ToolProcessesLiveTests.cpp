#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Support/HangingTool.hpp"
#include "Support/TestEnvironment.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace tessarune;

// At launch the program asks the desktop's settings tool for its animation setting. A tool that
// hangs, with a child blocked on a FIFO, ends with the program when SIGTERM ends it: nothing it
// started, nor anything that started, is left running.
TEST(ToolProcessesLive, SigtermLeavesNoToolNorWhatItStartedRunning) {
    const QString tools = test::TemporaryXdgFolders::root() + QStringLiteral("/bin");
    test::HangingTool settings(tools + QStringLiteral("/gsettings"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    live::ProgramUnderTest program(environment);
    ASSERT_TRUE(program.waitFor(QStringLiteral("the tool started"), [&] { return settings.started(); }))
        << qPrintable(program.log());
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit())
        << "SIGTERM did not end it\n" << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    EXPECT_TRUE(live::waitUntil([&] { return settings.allGone(); }))
        << "a tool or the child it started lives on";
}
