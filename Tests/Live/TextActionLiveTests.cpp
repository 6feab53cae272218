#include "LiveSupport.hpp"

#include "Support/LiveExecutor.hpp"
#include "Support/TestEnvironment.hpp"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarune;
using namespace tessarune::live;
using tessarune::test::LiveExecutor;

namespace {

// Non-ASCII in two scripts and a line break: a terminal must get all of it through its paste.
const QString typedText = QStringLiteral("日本語 ü\nzweite Zeile\n");

// A terminal emulator in front whose shell copies everything typed into it to a file.
class TerminalCopyingToFile {
public:
    // xterm takes the command's words after "-e", lxterminal one string after "--command=".
    TerminalCopyingToFile(const QString& program, const QStringList& options, bool commandAsOneString) {
        m_output = m_folder.filePath(QStringLiteral("typed"));
        // The path travels as an argument of the shell, never inside its script.
        const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > \"$1\""),
                                QStringLiteral("sh"), m_output};
        QStringList arguments = options;
        if (commandAsOneString) {
            QStringList quoted;
            for (const QString& word : shell) {
                quoted << u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
            }
            arguments << QStringLiteral("--command=") + quoted.join(u' ');
        } else {
            arguments << QStringLiteral("-e") << shell;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
    }
    ~TerminalCopyingToFile() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // Waits until the terminal's shell writes to the file and the terminal is the active window.
    bool waitReady(WindowSystem& windows) {
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        const auto pid = static_cast<std::int32_t>(m_process.processId());
        return waitUntil(
            [&] {
                const std::optional<WindowInfo> active = windows.activeWindow();
                return QFile::exists(m_output) && active && active->pid == pid;
            },
            10000);
    }
    std::int32_t pid() const { return static_cast<std::int32_t>(m_process.processId()); }
    QString typed() const {
        QFile file(m_output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir m_folder;
    QString m_output;
    QProcess m_process;
};

// Runs the text action on the window in front, as the ring does for the application it opened over.
void typeIntoFront(LiveExecutor& live, std::int32_t expectedPid) {
    const std::optional<CapturedTarget> target = live.capture->capture();
    ASSERT_TRUE(target);
    ASSERT_EQ(target->pid, expectedPid);
    test::awaitTask(live.executor->execute(Action::text(typedText), target));
}

void expectTypedIntoTerminal(const QString& program, const QStringList& options, bool commandAsOneString) {
    ASSERT_FALSE(QStandardPaths::findExecutable(program).isEmpty())
        << program.toStdString() << " is not installed (scripts/install-deps.sh installs it)";
    LiveExecutor live;
    TerminalCopyingToFile terminal(program, options, commandAsOneString);
    ASSERT_TRUE(terminal.waitReady(*live.windows)) << program.toStdString() << " did not come to the front";
    typeIntoFront(live, terminal.pid());
    EXPECT_TRUE(waitUntil([&] { return terminal.typed() == typedText; }, 5000)) << terminal.typed().toStdString();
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
