#include "Live/LiveSupport.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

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

namespace {

// The first-run window is left out where a test counts the program's windows or needs the focus.
void markOnboardingFinished() {
    ASSERT_TRUE(UserDefaults::standard().setBool(QStringLiteral("hasFinishedOnboarding"), true));
}

// A viewable window of the ring's size that bypasses the window manager: the ring panel.
bool ringPanelShown(xcb_connection_t* c, xcb_window_t root) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (tree == nullptr) {
        return false;
    }
    bool shown = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        shown = attributes != nullptr && geometry != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && attributes->override_redirect != 0 && geometry->width == 624 && geometry->height == 624
                && geometry->x >= 0 && geometry->x < 1920;
        free(attributes);
        free(geometry);
    }
    free(tree);
    return shown;
}

xcb_keycode_t xKey(std::uint16_t macKeyCode) {
    return KeyCodeMap::xKeycode(macKeyCode).value_or(0);
}

} // namespace

TEST(ShellLive, TheDefaultHotkeyOpensTheRingAndItsItemRunsAgainstTheWindowInFront) {
    markOnboardingFinished();
    live::KeyRecorder front;
    front.setWindowTitle(QStringLiteral("front"));
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));

    live::OtherClient keyboard;
    xcb_test_fake_input(keyboard.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, keyboard.root(), 960, 540, 0);
    keyboard.sync();
    const xcb_keycode_t control = xKey(55), shift = xKey(56), space = xKey(49), two = xKey(19);
    keyboard.fakeKey(XCB_KEY_PRESS, control);
    keyboard.fakeKey(XCB_KEY_PRESS, shift);
    keyboard.fakeKey(XCB_KEY_PRESS, space);
    ASSERT_TRUE(live::waitUntil([&] { return ringPanelShown(keyboard.xcb(), keyboard.root()); }, 5000))
        << qPrintable(program.log());
    // The reveal ends in a still frame.
    EXPECT_TRUE(live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + QStringLiteral("/program-ring-open.png"));
    keyboard.fakeKey(XCB_KEY_RELEASE, space);
    keyboard.fakeKey(XCB_KEY_RELEASE, shift);
    keyboard.fakeKey(XCB_KEY_RELEASE, control);
    // Released over the centre: the ring stays, waiting for a choice. "2" picks the copy item.
    live::pump(100); // proves that the release closes nothing
    EXPECT_TRUE(ringPanelShown(keyboard.xcb(), keyboard.root()));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0) << "the hotkey never reached the window in front";
    keyboard.fakeKey(XCB_KEY_PRESS, two);
    keyboard.fakeKey(XCB_KEY_RELEASE, two);

    ASSERT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_C, true) == 1; }, 5000)) << qPrintable(program.log());
    const auto copy = std::find_if(front.keys.begin(), front.keys.end(), [](const auto& k) { return k.key == Qt::Key_C; });
    EXPECT_EQ(copy->modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier),
              Qt::ControlModifier);
    EXPECT_EQ(front.count(Qt::Key_2, true), 0) << "the selection key stayed with the ring";
    EXPECT_TRUE(live::waitUntil([&] { return !ringPanelShown(keyboard.xcb(), keyboard.root()); }, 2000));
    EXPECT_FALSE(program.log().contains(QStringLiteral("Action execute failed"))) << qPrintable(program.log());

    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitCode(), 0);
}

TEST(ShellLive, AFirstLaunchShowsTheFirstRunWindowAndALaterOneDoesNot) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    {
        RunningProgram first;
        ASSERT_TRUE(first.waitForLog(QStringLiteral("Onboarding window shown"))) << qPrintable(first.log());
        EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, first.process().processId()) == 1; }, 5000));
        first.process().terminate();
        ASSERT_TRUE(first.waitForExit());
    }
    markOnboardingFinished(); // as its last page does
    RunningProgram later;
    ASSERT_TRUE(later.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(later.log());
    live::pump(500); // proves that no window opens
    EXPECT_EQ(windowsOf(windows, later.process().processId()), 0);
    EXPECT_FALSE(later.log().contains(QStringLiteral("Onboarding window shown")));
    later.process().terminate();
    ASSERT_TRUE(later.waitForExit());
}

TEST(ShellLive, ASecondLaunchOpensSettingsInTheFirstAndSigtermEndsItCleanly) {
    markOnboardingFinished();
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
    live::pump(300); // proves that no second window opens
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
