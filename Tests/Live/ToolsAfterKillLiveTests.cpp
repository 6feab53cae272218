#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Support/FakeTool.hpp"
#include "Support/HangingTool.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace tessarune;

namespace {

// A desktop tool that never answers: it stops the program that asked it (whose own time limit for
// the answer would otherwise end it first when the test is slow to look), notes its pid, then blocks
// reading a FIFO nobody writes to. Killed when the test is done, should it still run.
class ReadBlockedTool {
public:
    explicit ReadBlockedTool(const QString& path)
        : m_pidFile(path + QStringLiteral(".pid")) {
        const QByteArray fifo = QFile::encodeName(path + QStringLiteral(".fifo"));
        QDir().mkpath(QDir::cleanPath(path + QStringLiteral("/..")));
        ::mkfifo(fifo.constData(), 0600);
        const QByteArray pids = QFile::encodeName(m_pidFile);
        test::writeScript(path, "kill -STOP \"$PPID\"\nprintf '%s\\n' \"$$\" > '" + pids + ".part'\nmv '" + pids +
                                    ".part' '" + pids + "'\nexec grep -q never '" + fifo + "'\n");
    }
    ~ReadBlockedTool() {
        if (running()) {
            ::kill(pid_t(pid()), SIGKILL);
        }
    }
    ReadBlockedTool(const ReadBlockedTool&) = delete;
    ReadBlockedTool& operator=(const ReadBlockedTool&) = delete;

    qint64 pid() const { return test::readFile(m_pidFile).trimmed().toLongLong(); }
    bool running() const { return pid() > 0 && test::liveProcessStat(pid()).has_value(); }

private:
    QString m_pidFile;
};

} // namespace

// SIGKILL gives the program no turn to end what it started: the desktop's tool it asked at launch,
// in a session of its own and blocked on a read, ends with it anyway (the program stopped or not).
TEST(ToolsAfterKillLive, ToolsBlockedOnAReadEndWhenTheProgramIsKilled) {
    const QString tools = test::TemporaryXdgFolders::root() + QStringLiteral("/bin");
    ReadBlockedTool settings(tools + QStringLiteral("/gsettings"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

    live::ProgramUnderTest program(environment);
    ASSERT_TRUE(live::waitUntil([&] { return settings.running(); })) << qPrintable(program.log());
    program.process().kill();
    ASSERT_TRUE(program.process().waitForFinished(60000));
    // Nothing else would end them: the ceiling only bounds a failure.
    EXPECT_TRUE(live::waitUntil([&] { return !settings.running(); }))
        << "a tool outlives the program";
}
