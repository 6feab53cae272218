#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestEnvironment.hpp"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace quit_e2e {

enum class Way { ctrlQ, sigterm };

// Settings open on the new-menu sheet, its name field focused; then the program is asked to quit
// `way` and must end by itself, its stores closed, within the ceiling of a condition wait.
void quitWithASheetOpen(Way way) {
    live::StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(live::StartedProgram::FirstRun::shown));
    live::ProgramUnderTest& program = *started.program;
    live::OtherClient input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input));
    QString output;
    const QString app = u"Tessarune"_s;
    ASSERT_EQ(started.bus.press(app, u"メニューを追加"_s, {}, output), 0) << qPrintable(output);
    ASSERT_TRUE(started.bus.waitForStates(app, u"text=名前"_s, {u"focused"_s}, output))
        << "the sheet's name field has the keys\n" << qPrintable(output);

    const qsizetype mark = program.logMark();
    if (way == Way::ctrlQ) {
        const xcb_keycode_t ctrl = KeyCodeMap::xKeycode(55).value_or(0), q = KeyCodeMap::xKeycode(12).value_or(0);
        input.fakeKey(XCB_KEY_PRESS, ctrl);
        input.fakeKey(XCB_KEY_PRESS, q);
        input.fakeKey(XCB_KEY_RELEASE, q);
        input.fakeKey(XCB_KEY_RELEASE, ctrl);
        ASSERT_TRUE(program.waitForLogSince(mark, u"Quit from a window (Ctrl+Q)"_s)) << qPrintable(program.log());
    } else {
        program.process().terminate();
        ASSERT_TRUE(program.waitForLogSince(mark, u"Ending on signal 15"_s)) << qPrintable(program.log());
    }
    ASSERT_TRUE(live::waitUntil([&] { return program.process().state() == QProcess::NotRunning; }))
        << "the open sheet kept the program running\n" << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    EXPECT_TRUE(program.log().contains(u"Tessarune ended"_s)) << "the stores were closed on the way out";
}

} // namespace quit_e2e

// An open sheet answers a close by cancelling itself; neither Ctrl+Q pressed in it nor SIGTERM is
// kept from ending the program by it.
TEST(QuitEndToEnd, CtrlQInAnOpenSheetEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::ctrlQ);
}

TEST(QuitEndToEnd, SigtermWithASheetOpenEndsTheProgram) {
    quit_e2e::quitWithASheetOpen(quit_e2e::Way::sigterm);
}
