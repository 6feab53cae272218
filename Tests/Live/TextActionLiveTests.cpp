#include "LiveSupport.hpp"
#include "TerminalCopyingToFile.hpp"

#include "Support/LiveExecutor.hpp"
#include "Support/TestEnvironment.hpp"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using tessarune::test::LiveExecutor;

namespace {

// Non-ASCII in two scripts and a line break: a terminal must get all of it through its paste.
const QString typedText = QStringLiteral("日本語 ü\nzweite Zeile\n");

// Runs the text action on the window in front, as the ring does for the application it opened over.
void typeIntoFront(LiveExecutor& live, std::int32_t expectedPid) {
    const std::optional<CapturedTarget> target = live.capture->capture();
    ASSERT_TRUE(target);
    ASSERT_EQ(target->pid, expectedPid);
    test::awaitTask(live.executor->execute(Action::text(typedText), target));
}

void expectTypedIntoTerminal(const QString& program, const QStringList& options, bool commandAsOneString) {
    LiveExecutor live;
    TerminalCopyingToFile terminal(program, options, commandAsOneString);
    ASSERT_TRUE(terminal.waitReady(*live.windows)) << program.toStdString() << " did not come to the front";
    typeIntoFront(live, terminal.pid());
    EXPECT_TRUE(waitUntil([&] { return terminal.typed() == typedText; })) << terminal.typed().toStdString();
}

} // namespace

TEST(TextActionLiveTest, TheTextArrivesWholeInXterm) {
    expectTypedIntoTerminal(QStringLiteral("xterm"), {}, false);
}

TEST(TextActionLiveTest, TheTextArrivesWholeInAVteTerminal) {
    expectTypedIntoTerminal(QStringLiteral("lxterminal"), {QStringLiteral("--no-remote")}, true);
}

TEST(TextActionLiveTest, TheTextArrivesWholeInAQtTextField) {
    LiveExecutor live;
    QPlainTextEdit field;
    field.setPlainText(QStringLiteral("before: "));
    ASSERT_TRUE(showFocused(field));
    field.moveCursor(QTextCursor::End);
    typeIntoFront(live, getpid());
    EXPECT_TRUE(waitUntil([&] { return field.toPlainText() == QStringLiteral("before: ") + typedText; }))
        << field.toPlainText().toStdString();
}
