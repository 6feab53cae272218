#include "Live/LiveSupport.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Support/TestEnvironment.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessarune;

namespace {

// The real program and the stand-in editor, beside the test binaries in the build folder.
QString builtProgram(const char* name) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(QString::fromLatin1(name));
}

// A running copy of the program on the test's own XDG folders, its log collected as it comes.
class RunningProgram {
public:
    explicit RunningProgram(QStringList arguments = {}, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
        environment.remove(QStringLiteral("TESSARUNE_QUIET_LOG")); // the tests read the program's log
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_log += m_process.readAllStandardError(); });
        m_process.start(builtProgram("tessarune"), arguments);
    }
    ~RunningProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QProcess& process() { return m_process; }
    QString log() const { return QString::fromUtf8(m_log); }
    bool waitForLog(const QString& text, int timeoutMs = 15000) {
        return live::waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
    bool waitForExit(int timeoutMs = 15000) {
        return live::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

int windowsOf(EwmhWindowSystem& windows, qint64 pid) {
    int count = 0;
    for (const WindowInfo& window : windows.clientWindows()) {
        count += window.pid && *window.pid == pid ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(ShellLive, ASecondLaunchOpensSettingsInTheFirstAndSigtermEndsItCleanly) {
    RunningProgram first;
    ASSERT_TRUE(first.waitForLog(QStringLiteral("TriggerRegistry active")))
        << qPrintable(first.log()) << " state " << int(first.process().state()) << " " << qPrintable(first.process().errorString());
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    EXPECT_EQ(windowsOf(windows, first.process().processId()), 0) << "no window at launch";

    QProcess second;
    second.start(builtProgram("tessarune"), {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, first.process().processId()) == 1; }, 5000))
        << "the Settings window of the running copy";
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Reopen requested by another launch")));

    // A second request while the window is open brings it forward without a second window.
    QProcess third;
    third.start(builtProgram("tessarune"), {});
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 0);
    live::pump(300);
    EXPECT_EQ(windowsOf(windows, first.process().processId()), 1);

    first.process().terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Ending on signal 15")));
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Tessarune ended"))) << "the stores were closed on the way out";
}

TEST(ShellLive, WithoutADisplayItSaysSoInOneLineAndFails) {
    for (const char* display : {"", ":987"}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (*display) {
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        } else {
            environment.remove(QStringLiteral("DISPLAY"));
        }
        RunningProgram program({}, environment);
        ASSERT_TRUE(program.waitForExit());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << "no toolkit abort";
        EXPECT_EQ(program.process().exitCode(), 1);
        const QStringList lines = program.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << qPrintable(program.log());
        EXPECT_TRUE(lines.front().contains(QStringLiteral("X display")));
    }
}

TEST(ShellLive, TheKeystrokeSelfTestOpensAWindowInTheTextEditor) {
    // The stand-in editor, installed as the desktop's text editor in this test's own data folder.
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/org.gnome.TextEditor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" +
                QFile::encodeName(builtProgram("tessarune_test_editor")) + "\nStartupWMClass=tessarune_test_editor\n");
    entry.close();

    RunningProgram program({QStringLiteral("--self-test-keystroke")});
    ASSERT_TRUE(program.waitForExit(20000));
    const QString log = program.log();
    EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit windows_before=1 windows_after=2 result=PASS")))
        << qPrintable(log);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(program.process().readAllStandardOutput().isEmpty()) << "the result is on stderr only";

    // The editor lives on by itself; end it by the process id its windows carry.
    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    for (const WindowInfo& window : windows.clientWindows()) {
        if (window.pid && window.wmInstance == QStringLiteral("tessarune_test_editor")) {
            ::kill(*window.pid, SIGTERM);
        }
    }
}
