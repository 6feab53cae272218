#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/HeldStreams.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace tessarune;
using namespace Qt::StringLiterals;

namespace log_stream_live {

// The program's window the window manager has made active.
bool ownWindowActive(live::OtherClient& client, qint64 pid) {
    const std::optional<xcb_window_t> active = client.activeWindow();
    return active && *active != XCB_WINDOW_NONE && client.windowPid(*active) == std::uint32_t(pid);
}

QString text(test::HeldStream& stream) {
    return QString::fromStdString(stream.read());
}

// A second launch, as from the desktop's launcher: the running copy shows its Settings window. With
// `standardError`, the launch writes its own lines there.
void launchAgainForSettings(live::OtherClient& client, qint64 pid, const QString& screenshot, int standardError = -1) {
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (standardError >= 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"TESSARUNE_QUIET_LOG"_s);
        second.setProcessEnvironment(environment);
        second.setChildProcessModifier([standardError] { ::dup2(standardError, STDERR_FILENO); });
    }
    second.start(live::ProgramUnderTest::executable(), {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second launch did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(second.exitCode(), 0) << qPrintable(QString::fromUtf8(second.readAllStandardError()));
    ASSERT_TRUE(live::waitUntil([&] { return ownWindowActive(client, pid); })) << "the Settings window";
    live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/"_s + screenshot + u".png"_s);
}

// SIGTERM, and the program's own end by its quit: status 0 within eight seconds (the log's own wait
// is bounded at one, every bound past it is ten or more, so a quit held by its log ends only later).
// `meanwhile` runs while it is waited for.
void endBySigterm(live::ProgramOnAStream& running, const std::function<void()>& meanwhile = [] {}) {
    QElapsedTimer ending;
    ending.start();
    running.process().terminate();
    ASSERT_TRUE(live::waitUntil([&] {
        meanwhile();
        return !running.running();
    })) << "SIGTERM did not end it";
    ::testing::Test::RecordProperty("sigterm_ms", int(ending.elapsed()));
    EXPECT_LT(ending.elapsed(), 8000) << "the quit waited for its log";
    EXPECT_EQ(running.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.process().exitCode(), 0);
}

// Once the program is ready (its ring panel made), one press of the hotkey opens the ring; it is
// saved as `screenshot` when one is named, then closed with Escape. The hotkey is pressed only once:
// pressed again it would close a ring that is merely slow to come. `meanwhile` runs while the program
// and its ring are waited for.
void waitForTheRing(live::OtherClient& input, live::ProgramOnAStream& running, const QString& screenshot,
                    const std::function<void()>& meanwhile = [] {}) {
    ASSERT_TRUE(live::waitUntil([&] {
        meanwhile();
        return live::ringPanelMade(input.xcb(), input.root()) || !running.running();
    })) << "the program never got ready";
    ASSERT_TRUE(running.running());
    live::tapRingHotkey(input);
    ASSERT_TRUE(live::waitUntil([&] {
        meanwhile();
        return live::ringWindowShown(input.xcb(), input.root()) || !running.running();
    })) << "the ring never opened";
    ASSERT_TRUE(running.running());
    if (!screenshot.isEmpty()) {
        live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100);
        QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/"_s + screenshot + u".png"_s);
    }
    input.tap({KeyCodeMap::xKeycode(test::macKeys::macEscape).value_or(0)});
    ASSERT_TRUE(live::waitUntil([&] { return !live::ringWindowShown(input.xcb(), input.root()); }));
}

} // namespace log_stream_live

// Started from a terminal whose output the user then pauses with Ctrl+S: the program still answers a
// second launch with its Settings window, and SIGTERM ends it by its quit within five seconds.
TEST(LogStreamLive, APausedTerminalHoldsNeitherTheProgramNorItsQuit) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    test::PausableTerminal terminal;
    ASSERT_TRUE(terminal.made());
    live::ProgramOnAStream running(terminal.writeEnd());
    ASSERT_TRUE(live::waitUntil([&] { return log_stream_live::text(terminal).contains(u"TriggerRegistry active"_s) || !running.running(); }))
        << terminal.read();
    ASSERT_TRUE(running.running()) << terminal.read();
    ASSERT_TRUE(terminal.pause());

    live::OtherClient client;
    ASSERT_NO_FATAL_FAILURE(log_stream_live::launchAgainForSettings(client, running.process().processId(), u"log-paused-terminal"_s));
    ASSERT_NO_FATAL_FAILURE(log_stream_live::endBySigterm(running));
    terminal.resume();
}

// Standard error a pipe that is full from the start and nobody reads: the program gets ready (the
// hotkey opens the ring), answers a second launch, and once the pipe is read its log comes whole and
// in order; SIGTERM then ends it by its quit, its last line included.
TEST(LogStreamLive, AFullPipeFromTheStartHoldsNothing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    test::FullPipe pipe;
    ASSERT_TRUE(pipe.made());
    live::ProgramOnAStream running(pipe.writeEnd());
    live::OtherClient input;
    ASSERT_NO_FATAL_FAILURE(log_stream_live::waitForTheRing(input, running, u"log-full-pipe-ring"_s));

    ASSERT_NO_FATAL_FAILURE(log_stream_live::launchAgainForSettings(input, running.process().processId(), u"log-full-pipe-settings"_s));

    ASSERT_TRUE(live::waitUntil([&] { return log_stream_live::text(pipe).contains(u"Reopen requested by another launch"_s); }))
        << pipe.read();
    const QString log = log_stream_live::text(pipe);
    const qsizetype launched = log.indexOf(u"com.varnock.tessarune.app [info] Tessarune launched\n"_s);
    const qsizetype active = log.indexOf(u"TriggerRegistry active"_s);
    EXPECT_GE(launched, 0) << qPrintable(log);
    EXPECT_GT(active, launched) << "the lines in the order they were logged\n" << qPrintable(log);
    ASSERT_NO_FATAL_FAILURE(log_stream_live::endBySigterm(running, [&] { pipe.read(); }));
    EXPECT_TRUE(log_stream_live::text(pipe).contains(u"com.varnock.tessarune.quit [info] Tessarune ended\n"_s)) << pipe.read();
}

// Standard error a pipe whose reader goes away once the ring has opened (`| head`, a pager quit):
// the program runs on and answers a second launch with its Settings window, that launch too writing
// to a pipe whose reader has gone. A reader that comes later gets the count of the lines lost
// meanwhile, then SIGTERM's quit, every step of it in order.
TEST(LogStreamLive, AReaderThatGoesAwayEndsNothing) {
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    test::NamedPipe pipe;
    ASSERT_TRUE(pipe.made());
    live::ProgramOnAStream running(pipe.writeEnd());
    live::OtherClient input;
    ASSERT_NO_FATAL_FAILURE(log_stream_live::waitForTheRing(input, running, {}, [&] { pipe.read(); })) << pipe.read();
    pipe.readerGoes();

    int unread[2] = {-1, -1};
    ASSERT_EQ(::pipe2(unread, O_CLOEXEC), 0);
    ::close(unread[0]);
    ASSERT_NO_FATAL_FAILURE(
        log_stream_live::launchAgainForSettings(input, running.process().processId(), u"log-reader-gone-settings"_s, unread[1]));
    ::close(unread[1]);
    ASSERT_TRUE(running.running());

    ASSERT_TRUE(pipe.readerComes());
    ASSERT_NO_FATAL_FAILURE(log_stream_live::endBySigterm(running, [&] { pipe.read(); }));
    const QString log = log_stream_live::text(pipe);
    const qsizetype told = log.indexOf(u"log lines dropped"_s);
    EXPECT_GE(told, 0) << "the lines lost while nobody read are counted\n" << qPrintable(log);
    qsizetype at = told;
    for (const QString& step : {u"Ending on signal 15"_s, u"Quit: inputs stopped"_s, u"Quit: windows closed"_s,
                                u"Quit: no desktop tool run under way"_s, u"Settings window"_s,
                                u"Quit: edits settled"_s, u"Quit: shell gone"_s, u"Quit: stores closed"_s,
                                u"com.varnock.tessarune.quit [info] Tessarune ended\n"_s}) {
        const qsizetype next = log.indexOf(step, at);
        EXPECT_GT(next, at) << qPrintable(step) << " after the step before it\n" << qPrintable(log);
        at = std::max(at, next);
    }
}

namespace stray_writer_live {

QString builtFile(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath() + u"/.."_s).absoluteFilePath(name);
}

// Sets an environment variable for the programs the test starts, and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace stray_writer_live

// Standard error a pipe whose reader has gone, and a library's own thread (not the program's log
// writer) writes on it: the write fails and the program runs on, then ends by its quit on SIGTERM.
TEST(LogStreamLive, AWriteByAnyThreadToAReaderlessStreamEndsNothing) {
    using stray_writer_live::ScopedVariable;
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    const QString writer = stray_writer_live::builtFile(u"tessarune_test_stray_writer.so"_s);
    ASSERT_TRUE(QFile::exists(writer)) << "build the tessarune_test_stray_writer target";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString go = folder.filePath(u"go"_s);
    const QString done = folder.filePath(u"done"_s);
    const ScopedVariable preload("LD_PRELOAD", QFile::encodeName(writer));
    const ScopedVariable goVariable("TESSARUNE_STRAY_WRITE_GO", QFile::encodeName(go));
    const ScopedVariable doneVariable("TESSARUNE_STRAY_WRITE_DONE", QFile::encodeName(done));
#if defined(__SANITIZE_ADDRESS__)
    // The preloaded library comes before the sanitizer's runtime.
    const ScopedVariable sanitizer("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":verify_asan_link_order=0");
#endif

    test::NamedPipe pipe;
    ASSERT_TRUE(pipe.made());
    live::ProgramOnAStream running(pipe.writeEnd());
    ASSERT_TRUE(live::waitUntil([&] { return log_stream_live::text(pipe).contains(u"TriggerRegistry active"_s) || !running.running(); }))
        << pipe.read();
    ASSERT_TRUE(running.running()) << pipe.read();
    pipe.readerGoes();

    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(live::waitUntil([&] { return QFile::exists(done) || !running.running(); }));
    ASSERT_TRUE(running.running()) << "the write ended the program"
                                   << (running.process().exitStatus() == QProcess::CrashExit ? ", by a signal" : "");
    QFile answer(done);
    ASSERT_TRUE(answer.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer.readAll(), "EPIPE") << "the line went to a stream nobody reads";
    ASSERT_NO_FATAL_FAILURE(log_stream_live::endBySigterm(running));
}
