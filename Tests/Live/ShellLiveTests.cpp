#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/WhereItWaits.hpp"
#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Platform/Linux/EwmhWindowSystem.hpp"
#include "Platform/Linux/X11Connection.hpp"
#include "Platform/Linux/XdgDesktopAppIndex.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/JsonReader.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Platform/ModifierMap.hpp"
#include "Support/HangingTool.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Support/TestEnvironment.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessarune;
using namespace tessarune::test::macKeys;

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
        live::endWithTheTest(m_process);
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
    // The ceilings only bound a failure: a start or an exit under a loaded machine can take long. A
    // wait that times out says in the test's output where the program waits.
    bool waitForLog(const QString& text, int timeoutMs = 60000) {
        return live::waitOrReport(m_process, QStringLiteral("\"%1\" in the log").arg(text),
                                  [&] { return log().contains(text); }, timeoutMs);
    }
    bool waitForExit(int timeoutMs = 60000) {
        return live::waitOrReport(m_process, QStringLiteral("the program's end"),
                                  [&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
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

using live::key;

// The starter menu's copy item ran: Ctrl+C alone reached the window in front, and the ring closed.
void expectCopyRan(const live::KeyRecorder& front, live::OtherClient& client, RunningProgram& program) {
    ASSERT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_C, true) == 1; })) << qPrintable(program.log());
    const auto copy = std::find_if(front.keys.begin(), front.keys.end(), [](const auto& k) { return k.key == Qt::Key_C; });
    EXPECT_EQ(copy->modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier),
              Qt::ControlModifier);
    EXPECT_TRUE(live::waitUntil([&] { return !live::ringWindowShown(client.xcb(), client.root()); }));
}

// The ring's hotkey tapped with the pointer at the screen's centre: the ring opens there.
void tapHotkeyAtCentre(live::OtherClient& keyboard, RunningProgram& program) {
    xcb_test_fake_input(keyboard.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, keyboard.root(), 960, 540, 0);
    keyboard.sync();
    keyboard.tap({key(macCommand), key(macShift), key(macSpace)});
    ASSERT_TRUE(live::waitUntil([&] { return live::ringWindowShown(keyboard.xcb(), keyboard.root()); }))
        << qPrintable(program.log());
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
    const xcb_keycode_t control = key(macCommand), shift = key(macShift), space = key(macSpace), two = key(macTwo);
    keyboard.fakeKey(XCB_KEY_PRESS, control);
    keyboard.fakeKey(XCB_KEY_PRESS, shift);
    keyboard.fakeKey(XCB_KEY_PRESS, space);
    ASSERT_TRUE(live::waitUntil([&] { return live::ringWindowShown(keyboard.xcb(), keyboard.root()); }))
        << qPrintable(program.log());
    // The reveal ends in a still frame.
    EXPECT_TRUE(live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + QStringLiteral("/program-ring-open.png"));
    keyboard.fakeKey(XCB_KEY_RELEASE, space);
    keyboard.fakeKey(XCB_KEY_RELEASE, shift);
    keyboard.fakeKey(XCB_KEY_RELEASE, control);
    // Released over the centre: the ring stays, waiting for a choice. "2" picks the copy item.
    live::pump(100); // proves that the release closes nothing
    EXPECT_TRUE(live::ringWindowShown(keyboard.xcb(), keyboard.root()));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0) << "the hotkey never reached the window in front";
    keyboard.tap({two});

    ASSERT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_C, true) == 1; })) << qPrintable(program.log());
    const auto copy = std::find_if(front.keys.begin(), front.keys.end(), [](const auto& k) { return k.key == Qt::Key_C; });
    EXPECT_EQ(copy->modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier),
              Qt::ControlModifier);
    EXPECT_EQ(front.count(Qt::Key_2, true), 0) << "the selection key stayed with the ring";
    EXPECT_TRUE(live::waitUntil([&] { return !live::ringWindowShown(keyboard.xcb(), keyboard.root()); }));
    EXPECT_FALSE(program.log().contains(QStringLiteral("Action execute failed"))) << qPrintable(program.log());

    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitCode(), 0);
}

// A screen reader finds the open ring's items, slots and core by name and runs an item by its
// press action: the item's key reaches the window in front, as its selection key would send it.
TEST(ShellLive, AScreenReaderFindsTheOpenRingsItemsAndRunsOneByItsAction) {
    markOnboardingFinished();
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready()) << "no session or accessibility bus could be started";
    live::KeyRecorder front;
    RunningProgram program({}, bus.environment());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));

    live::OtherClient keyboard;
    ASSERT_NO_FATAL_FAILURE(tapHotkeyAtCentre(keyboard, program));

    QString found;
    const int status = bus.press(QStringLiteral("Tessarune"), QStringLiteral("コピー"),
                                 {QStringLiteral("アプリ"), QStringLiteral("画面をロック"), QStringLiteral("空きスロット"),
                                  QStringLiteral("Main Menu モード")},
                                 found);
    ASSERT_EQ(status, 0) << qPrintable(found);
    EXPECT_TRUE(found.contains(QStringLiteral("PRESSED コピー"))) << qPrintable(found);
    expectCopyRan(front, keyboard, program);

    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
}

namespace {

// The process of the accessibility bus's daemon, as the bus itself says; none when it does not.
std::optional<pid_t> accessibilityBusDaemon(const live::AccessibilityBus& bus) {
    QProcess ask;
    ask.setProcessEnvironment(bus.clientEnvironment());
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--bus=") + bus.clientEnvironment().value(QStringLiteral("AT_SPI_BUS_ADDRESS")),
               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("--print-reply=literal"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
               QStringLiteral("string:org.freedesktop.DBus")});
    if (!ask.waitForFinished(30000) || ask.exitCode() != 0) {
        return std::nullopt;
    }
    bool ok = false;
    const pid_t pid = pid_t(QString::fromUtf8(ask.readAllStandardOutput()).simplified().section(QLatin1Char(' '), -1).toInt(&ok));
    return ok && pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

} // namespace

// The accessibility bus's daemon is stopped before the program starts (it takes connections and
// never speaks): the program still gets ready, says once that the toolkit's bridge stays off, opens
// the ring on the hotkey and ends on SIGTERM.
TEST(ShellLive, AStoppedAccessibilityBusHoldsNoStart) {
    markOnboardingFinished();
    live::AccessibilityBus bus;
    ASSERT_TRUE(bus.ready()) << "no session or accessibility bus could be started";
    const std::optional<pid_t> daemon = accessibilityBusDaemon(bus);
    ASSERT_TRUE(daemon.has_value()) << "the accessibility bus named no daemon";
    // This process's own toolkit joins the bus (which the display names) when its first window is
    // shown: before the daemon stops.
    live::KeyRecorder front;
    ASSERT_TRUE(live::showFocused(front));
    ASSERT_EQ(::kill(*daemon, SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(*daemon, SIGCONT); });

    RunningProgram program({}, bus.environment());
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    EXPECT_EQ(program.log().count(QStringLiteral("the toolkit's accessibility bridge stays off")), 1) << qPrintable(program.log());

    live::OtherClient keyboard;
    ASSERT_NO_FATAL_FAILURE(tapHotkeyAtCentre(keyboard, program));
    EXPECT_TRUE(live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() +
                                                         QStringLiteral("/stopped-accessibility-bus-ring.png"));

    program.process().terminate();
    ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
}

// A stopped program (a debugger, Ctrl+Z on its terminal) never holds the keyboard: a hotkey pressed
// meanwhile leaves the focused window typing, and another application can still take the keyboard.
TEST(ShellLive, AStoppedProgramNeverFreezesTheKeyboard) {
    markOnboardingFinished();
    live::KeyRecorder front;
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));
    const auto pid = static_cast<pid_t>(program.process().processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });

    live::OtherClient keyboard;
    const xcb_keycode_t control = key(macCommand), shift = key(macShift), space = key(macSpace), j = key(macJ);
    for (const xcb_keycode_t key : {control, shift, space}) {
        keyboard.fakeKey(XCB_KEY_PRESS, key);
    }
    for (const xcb_keycode_t key : {space, shift, control, j}) {
        keyboard.fakeKey(key == j ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key);
    }
    keyboard.fakeKey(XCB_KEY_RELEASE, j);
    EXPECT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_J, true) == 1; }));
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0);

    auto* grab = xcb_grab_keyboard_reply(keyboard.xcb(),
                                         xcb_grab_keyboard(keyboard.xcb(), 0, keyboard.root(), XCB_CURRENT_TIME,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                         nullptr);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    free(grab);
    xcb_ungrab_keyboard(keyboard.xcb(), XCB_CURRENT_TIME);
    keyboard.sync();
}

// With the real program: an excluded application in front keeps the hotkey, its repeats and its
// release, and the ring never opens.
TEST(ShellLive, AnExcludedApplicationInFrontKeepsTheHotkey) {
    markOnboardingFinished();
    const QString self = *XdgDesktopAppIndex::executableOfProcess(getpid());
    QFile excluded(AppPaths::dataDir() + QStringLiteral("/excluded_apps.json"));
    ASSERT_TRUE(QDir().mkpath(AppPaths::dataDir()));
    ASSERT_TRUE(excluded.open(QIODevice::WriteOnly));
    excluded.write(QStringLiteral("[\"exec:%1\"]").arg(self).toUtf8());
    excluded.close();
    const auto removeFile = qScopeGuard([&] { excluded.remove(); });

    live::KeyRecorder front;
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("an excluded application is in front"))) << qPrintable(program.log());

    live::OtherClient keyboard;
    const xcb_keycode_t control = key(macCommand), shift = key(macShift), space = key(macSpace);
    for (const xcb_keycode_t key : {control, shift, space}) {
        keyboard.fakeKey(XCB_KEY_PRESS, key);
    }
    // The server's repeat delay is 660 ms by default.
    const bool repeated = live::waitUntil([&] { return front.count(Qt::Key_Space, true) >= 3; });
    for (const xcb_keycode_t key : {space, shift, control}) {
        keyboard.fakeKey(XCB_KEY_RELEASE, key);
    }
    EXPECT_TRUE(repeated);
    // The last of the hold is its release (repeats may come as release and press pairs here).
    EXPECT_TRUE(live::waitUntil([&] {
        const auto last = std::find_if(front.keys.rbegin(), front.keys.rend(), [](const auto& k) { return k.key == Qt::Key_Space; });
        return last != front.keys.rend() && !last->press;
    }));
    EXPECT_FALSE(live::ringWindowShown(keyboard.xcb(), keyboard.root()));
    EXPECT_FALSE(program.log().contains(QStringLiteral("[LurelRing]"))) << qPrintable(program.log());
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
}

// The default middle-button trigger held down: the ring opens where the button went down; moving
// onto a tile and letting go runs that tile in the window in front, as the held hotkey does; the
// click itself reaches no window.
TEST(ShellLive, HoldingTheMiddleButtonOntoATileAndLettingGoRunsIt) {
    markOnboardingFinished();
    live::KeyRecorder front;
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));

    live::OtherClient input;
    const auto moveTo = [&](int x, int y) {
        xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(x),
                            std::int16_t(y), 0);
        input.sync();
    };
    const QPoint centre(960, 540);
    moveTo(centre.x(), centre.y());
    input.fakeKey(XCB_BUTTON_PRESS, 2);
    // Moved on before the ring shows, or just after: either way it opens at the press.
    moveTo(centre.x() + 40, centre.y());
    ASSERT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << qPrintable(program.log());
    const auto ring = live::popupWindow(input.xcb(), input.root(), [](QRect r) { return r.size() == QSize(624, 624); });
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->topLeft() + QPoint(312, 312), centre);
    const QImage revealed = live::stillScreen(*ring); // the reveal is over
    // The second slot (its selection key is "2": the copy item), up and to the right of the centre.
    const QPoint tile = centre + QPoint(64, -111);
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = centre + (tile - centre) * step / 8;
        moveTo(at.x(), at.y());
    }
    ASSERT_TRUE(live::waitUntilRedrawn(*ring, revealed)) << "the tile under the pointer is lit";
    input.fakeKey(XCB_BUTTON_RELEASE, 2);

    expectCopyRan(front, input, program);
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
}

// The default hotkey already held by another application: the program says so in an alert that
// names the combination, once, and the rest of it runs.
// The default hotkey held down: moving onto a tile and letting the key go runs that tile in the
// window in front (the hold-and-release way of the default trigger, end to end).
TEST(ShellLive, HoldingTheHotkeyOntoATileAndLettingGoRunsIt) {
    markOnboardingFinished();
    live::KeyRecorder front;
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());
    ASSERT_TRUE(live::showFocused(front));

    live::OtherClient input;
    const auto moveTo = [&](QPoint at) {
        xcb_test_fake_input(input.xcb(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, input.root(), std::int16_t(at.x()),
                            std::int16_t(at.y()), 0);
        input.sync();
    };
    const QPoint centre(960, 540);
    moveTo(centre);
    const xcb_keycode_t control = key(macCommand), shift = key(macShift), space = key(macSpace);
    input.fakeKey(XCB_KEY_PRESS, control);
    input.fakeKey(XCB_KEY_PRESS, shift);
    input.fakeKey(XCB_KEY_PRESS, space);
    std::optional<QRect> ring;
    ASSERT_TRUE(live::waitUntil([&] { return (ring = live::ringWindow(input.xcb(), input.root())).has_value(); }))
        << qPrintable(program.log());
    const QImage revealed = live::stillScreen(*ring); // the reveal is over
    // The second slot (the copy item), up and to the right of the centre, while the key stays down.
    const QPoint tile = centre + QPoint(64, -111);
    for (int step = 1; step <= 8; ++step) {
        moveTo(centre + (tile - centre) * step / 8);
    }
    ASSERT_TRUE(live::waitUntilRedrawn(*ring, revealed)) << "the tile under the pointer is lit";
    input.fakeKey(XCB_KEY_RELEASE, space);
    input.fakeKey(XCB_KEY_RELEASE, shift);
    input.fakeKey(XCB_KEY_RELEASE, control);

    ASSERT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_C, true) == 1; })) << qPrintable(program.log());
    const auto copy = std::find_if(front.keys.begin(), front.keys.end(), [](const auto& k) { return k.key == Qt::Key_C; });
    EXPECT_EQ(copy->modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier),
              Qt::ControlModifier);
    EXPECT_EQ(front.count(Qt::Key_Space, true), 0) << "the hotkey never reached the window";
    EXPECT_TRUE(live::waitUntil([&] { return !live::ringWindowShown(input.xcb(), input.root()); }));
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
}

TEST(ShellLive, AHotkeyAnotherApplicationHoldsIsToldInAnAlert) {
    markOnboardingFinished();
    live::OtherClient other;
    xcb_generic_error_t* refused =
        xcb_request_check(other.xcb(), xcb_grab_key_checked(other.xcb(), 0, other.root(), ModifierMap::xMask(0x120000),
                                                            key(macSpace), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(refused, nullptr);
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("is held by another application — told the user"))) << qPrintable(program.log());
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, program.process().processId()) == 1; }))
        << "the alert is up";
    EXPECT_TRUE(live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + QStringLiteral("/program-trigger-held-alert.png"));
    EXPECT_EQ(program.log().count(QStringLiteral("told the user")), 1) << qPrintable(program.log());
    EXPECT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << "the start-up goes on";
    program.process().terminate();
    ASSERT_TRUE(program.waitForExit()) << "SIGTERM did not end it\n" << qPrintable(program.log());
}

// The frame of a managed client window on the root, as _NET_FRAME_EXTENTS tells it; absent until
// the window manager has framed it.
std::optional<QRect> framedRect(live::OtherClient& x, xcb_window_t window) {
    auto* extents = xcb_get_property_reply(
        x.xcb(), xcb_get_property(x.xcb(), 0, window, x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    auto* geometry = xcb_get_geometry_reply(x.xcb(), xcb_get_geometry(x.xcb(), window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(x.xcb(), xcb_translate_coordinates(x.xcb(), window, x.root(), 0, 0),
                                                   nullptr);
    std::optional<QRect> frame;
    if (extents != nullptr && xcb_get_property_value_length(extents) == 16 && geometry != nullptr && origin != nullptr) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents)); // left right top bottom
        frame = QRect(origin->dst_x - int(e[0]), origin->dst_y - int(e[2]), geometry->width + int(e[0] + e[1]),
                      geometry->height + int(e[2] + e[3]));
    }
    free(extents);
    free(geometry);
    free(origin);
    return frame;
}

// At scale 2 the 1920 x 1080 screen is 960 x 540 logical pixels, less than the Settings window's
// usual size: it opens squeezed onto the screen, title bar and all.
TEST(ShellLive, OnASmallLogicalScreenSettingsOpensWithItsWholeFrameOnTheScreen) {
    markOnboardingFinished();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    RunningProgram first({}, environment);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(first.log());
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(builtProgram("tessarune"), {});
    ASSERT_TRUE(second.waitForFinished(60000));

    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    live::OtherClient x;
    const QRect screen(QPoint(), QGuiApplication::primaryScreen()->size());
    ASSERT_EQ(screen, QRect(0, 0, 1920, 1080));
    std::optional<QRect> frame;
    const bool onScreen = live::waitUntil([&] {
        for (const WindowInfo& window : windows.clientWindows()) {
            if (window.pid && *window.pid == first.process().processId()) {
                frame = framedRect(x, xcb_window_t(window.id));
            }
        }
        return frame && screen.contains(*frame);
    }, 5000);
    EXPECT_TRUE(live::waitUntilStill([] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }, 100));
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + QStringLiteral("/program-settings-scale-2.png"));
    ASSERT_TRUE(frame) << "the Settings window, framed";
    EXPECT_TRUE(onScreen) << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
    first.process().terminate();
    ASSERT_TRUE(first.waitForExit());
}

// In the program's own window (the first-run window, focused at a first launch) Ctrl+, opens the
// Settings window and Ctrl+Q quits the program, as a regular application's menu bar would.
TEST(ShellLive, CtrlCommaOpensSettingsAndCtrlQQuitsFromTheProgramsWindows) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    RunningProgram program;
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Onboarding window shown"))) << qPrintable(program.log());
    const qint64 pid = program.process().processId();
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; }));
    ASSERT_TRUE(live::waitUntil([&] {
        const std::optional<WindowInfo> active = windows.activeWindow();
        return active && active->pid && *active->pid == pid;
    })) << "the first-run window has the focus";

    live::OtherClient keyboard;
    const xcb_keycode_t control = key(macCommand) /* the Ctrl key */, comma = key(macComma), q = key(macQ);
    const auto chord = [&](xcb_keycode_t key) { keyboard.tap({control, key}); };
    chord(comma);
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 2; })) << "the Settings window opened";
    ASSERT_TRUE(live::waitUntil([&] {
        const std::optional<WindowInfo> active = windows.activeWindow();
        return active && active->pid && *active->pid == pid;
    }));
    chord(q);
    ASSERT_TRUE(program.waitForExit()) << qPrintable(program.log());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(program.log().contains(QStringLiteral("Tessarune ended")));
}

TEST(ShellLive, AFirstLaunchShowsTheFirstRunWindowAndALaterOneDoesNot) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    {
        RunningProgram first;
        ASSERT_TRUE(first.waitForLog(QStringLiteral("Onboarding window shown"))) << qPrintable(first.log());
        EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, first.process().processId()) == 1; }));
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

// The first-run window is the program's titled window: the program comes forward with it, and
// launching again while it shows opens no Settings window beside it.
TEST(ShellLive, ASecondLaunchWhileTheFirstRunWindowShowsOpensNothingElse) {
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    RunningProgram first;
    ASSERT_TRUE(first.waitForLog(QStringLiteral("Onboarding window shown"))) << qPrintable(first.log());
    const qint64 pid = first.process().processId();
    ASSERT_TRUE(live::waitUntil([&] { return windowsOf(windows, pid) == 1; }));
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Activation policy → regular"))) << qPrintable(first.log());

    QProcess second;
    second.start(builtProgram("tessarune"), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    ASSERT_TRUE(first.waitForLog(QStringLiteral("Reopen requested by another launch")));
    live::pump(500); // proves that no Settings window opens
    EXPECT_EQ(windowsOf(windows, pid), 1) << qPrintable(first.log());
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
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();

    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, first.process().processId()) == 1; }))
        << "the Settings window of the running copy";
    EXPECT_TRUE(first.waitForLog(QStringLiteral("Reopen requested by another launch")));
    for (const WindowInfo& window : windows.clientWindows()) {
        if (window.pid && *window.pid == first.process().processId()) {
            const auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(WId(window.id)).toImage(); };
            // Drawn (the rail's black column at its left edge) and settled.
            live::waitUntil([&] { return grab().pixelColor(10, 350) == QColor(17, 17, 20); }, 10000);
            live::waitUntilStill(grab);
            const QImage shot = grab();
            EXPECT_EQ(shot.size(), QSize(1080, 700)) << "the Settings window at its size";
            // The rail's black column at its left edge shows that the window has its content.
            EXPECT_EQ(shot.pixelColor(10, 350), QColor(17, 17, 20));
            EXPECT_TRUE(shot.save(test::artifactsDir() + QStringLiteral("/settings-real-program.png")));
        }
    }

    // A second request while the window is open brings it forward without a second window.
    QProcess third;
    third.start(builtProgram("tessarune"), {});
    ASSERT_TRUE(third.waitForFinished(60000));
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

// However the data folder is spelled in the environment, a second launch finds the copy that runs on
// it and that copy opens Settings; the second launch says which copy it asked.
TEST(ShellLive, ASecondLaunchReachesTheRunningCopyHoweverItsDataFolderIsSpelled) {
    markOnboardingFinished();
    RunningProgram first;
    ASSERT_TRUE(first.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(first.log());
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString parent = QFileInfo(data).path(), name = QFileInfo(data).fileName();
    const QStringList spellings{data, data + QStringLiteral("/"), parent + QStringLiteral("//") + name,
                                parent + QStringLiteral("/./") + name + QStringLiteral("/."),
                                data + QStringLiteral("/../") + name};
    for (qsizetype i = 0; i < spellings.size(); ++i) {
        SCOPED_TRACE(qPrintable(spellings[i]));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TESSARUNE_QUIET_LOG"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), spellings[i]);
        QProcess second;
        second.setProcessEnvironment(environment);
        // Counted before the launch: a launch whose first request is answered late asks again.
        const qsizetype heard = first.log().count(QStringLiteral("Reopen requested by another launch"));
        second.start(builtProgram("tessarune"), {});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                        .contains(QStringLiteral("Tessarune is already running (process %1); it opens its Settings window")
                                      .arg(first.process().processId())));
        EXPECT_TRUE(live::waitUntil([&] {
            return first.log().count(QStringLiteral("Reopen requested by another launch")) > heard;
        }));
    }
}

// Five launches at once with no copy running: one copy runs; the four others reach it (a launch that
// finds it still starting waits for it to answer) and end, and it opens its Settings window once.
TEST(ShellLive, FiveLaunchesAtOnceMakeOneCopyThatTheOthersReach) {
    markOnboardingFinished();
    std::vector<std::unique_ptr<RunningProgram>> launches;
    for (int i = 0; i < 5; ++i) {
        launches.push_back(std::make_unique<RunningProgram>());
    }
    const auto ended = [&] {
        return int(std::count_if(launches.begin(), launches.end(),
                                 [](const auto& launch) { return launch->process().state() == QProcess::NotRunning; }));
    };
    ASSERT_TRUE(live::waitUntil([&] { return ended() >= 4; }, 120000));
    RunningProgram* runs = nullptr;
    for (const auto& launch : launches) {
        if (launch->process().state() != QProcess::NotRunning) {
            ASSERT_EQ(runs, nullptr) << "two copies run";
            runs = launch.get();
            continue;
        }
        EXPECT_EQ(launch->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(launch->process().exitCode(), 0) << qPrintable(launch->log());
        EXPECT_TRUE(launch->log().contains(QStringLiteral("it opens its Settings window"))) << qPrintable(launch->log());
    }
    ASSERT_NE(runs, nullptr) << "no copy runs";
    ASSERT_TRUE(runs->waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(runs->log());
    EXPECT_TRUE(live::waitUntil([&] { return runs->log().count(QStringLiteral("Reopen requested by another launch")) >= 4; }))
        << qPrintable(runs->log());
    auto connection = std::make_shared<X11Connection>();
    EwmhWindowSystem windows(connection);
    EXPECT_TRUE(live::waitUntil([&] { return windowsOf(windows, runs->process().processId()) == 1; })) << "one Settings window";
    const auto screen = [] { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); };
    live::waitUntilStill(screen);
    screen().save(test::artifactsDir() + QStringLiteral("/five-launches-one-copy.png"));
    runs->process().terminate();
    ASSERT_TRUE(runs->waitForExit());
    EXPECT_EQ(runs->process().exitCode(), 0) << qPrintable(runs->log());
}

// A lock held by another program (here the test): the second launch names it as such and fails
// instead of starting a copy beside it or waiting for it.
TEST(ShellLive, ASecondLaunchWhoseLockHolderDoesNotAnswerFailsWithAClearLine) {
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessarune");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/tessarune.lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const auto closeLock = qScopeGuard([fd] { ::close(fd); });
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    ASSERT_EQ(::pwrite(fd, pid.constData(), size_t(pid.size()), 0), pid.size());

    RunningProgram second;
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 1);
    QFile ownName(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(ownName.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.log().contains(QStringLiteral("is held by another program (process %1, \"%2\"), not by a copy of Tessarune")
                                          .arg(::getpid())
                                          .arg(QString::fromUtf8(ownName.readAll().trimmed()))))
        << qPrintable(second.log());
    EXPECT_FALSE(second.log().contains(QStringLiteral("already running"))) << qPrintable(second.log());
}

// --help and --version print and end at once, as Linux programs do: no display, no lock, no start,
// even while another copy runs.
TEST(ShellLive, HelpAndVersionPrintAndEndWithoutStarting) {
    markOnboardingFinished();
    RunningProgram running;
    ASSERT_TRUE(running.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(running.log());
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove(QStringLiteral("DISPLAY"));
    const struct {
        const char* argument;
        const char* starts;
    } cases[] = {{"--help", "Usage: tessarune"}, {"--version", "Tessarune "}, {"-h", "Usage: tessarune"}};
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(noDisplay);
        program.start(builtProgram("tessarune"), {QString::fromLatin1(c.argument)});
        // The ceiling only tells a hang from an end: a loaded machine takes seconds to load the program.
        ASSERT_TRUE(program.waitForFinished(30000)) << c.argument;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << c.argument;
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).startsWith(QString::fromLatin1(c.starts))) << c.argument;
        EXPECT_TRUE(program.readAllStandardError().isEmpty()) << c.argument;
    }
    EXPECT_FALSE(running.log().contains(QStringLiteral("opens its Settings window"))) << "no reopen was asked";
    running.process().terminate();
    ASSERT_TRUE(running.waitForExit());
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
    // An argument of this run's own marks the editors it starts: one slow to show a window is found too.
    const QByteArray marker = "--tessarune-test-run=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QFile entry(applications + QStringLiteral("/org.gnome.TextEditor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" +
                QFile::encodeName(builtProgram("tessarune_test_editor")) + ' ' + marker +
                "\nStartupWMClass=tessarune_test_editor\n");
    entry.close();

    // The editor lives on by itself; it is ended by the process id its windows carry, and by the marker.
    EwmhWindowSystem windows(std::make_shared<X11Connection>());
    const auto editors = [&] {
        std::vector<int32_t> pids;
        for (const WindowInfo& window : windows.clientWindows()) {
            if (window.pid && window.wmInstance == QStringLiteral("tessarune_test_editor")) {
                pids.push_back(*window.pid);
            }
        }
        return pids;
    };
    // Every editor this run started, with a window or still without one: one left running would show
    // its window later, in the next test on this display.
    const auto editorProcesses = [&] { return test::liveProcessesWithArgument(marker); };
    const auto endEditors = [&] {
        for (const int32_t pid : editors()) {
            ::kill(pid, SIGTERM);
        }
        for (const qint64 pid : editorProcesses()) {
            ::kill(pid_t(pid), SIGTERM);
        }
        return live::waitUntil([&] { return editors().empty() && editorProcesses().empty(); });
    };
    const auto cleanup = qScopeGuard([&] { endEditors(); });

    // The self-test gives the editor 3 s to come to the front and then 1 s to open its second window.
    // A sanitizer build of it on a saturated machine can take longer for either, which the self-test
    // rightly reports (BLOCKED, or FAIL with the window not opened); a window that opens later shows
    // the keys did arrive. Only then is it run again, from no editor, until a ceiling of time, so that
    // the road to PASS is what is checked; it fails at once only when the keys never arrive.
    QString log;
    int slowRuns = 0;
    const QDeadlineTimer ceiling(std::chrono::minutes(10));
    do {
        RunningProgram program({QStringLiteral("--self-test-keystroke")});
        ASSERT_TRUE(program.waitForExit());
        log = program.log();
        if (program.process().exitCode() == 2 && log.contains(QStringLiteral("reason=textedit_not_frontmost"))) {
            // A slow editor's window comes later; one that never comes is no slowness to wait out.
            ASSERT_TRUE(live::waitUntil([&] { return !editors().empty(); })) << "the editor never showed a window\n"
                                                                              << qPrintable(log);
            ++slowRuns;
            ASSERT_TRUE(endEditors());
            continue;
        }
        if (program.process().exitCode() == 1 && log.contains(QStringLiteral("reason=keystroke_did_not_open_window"))) {
            ASSERT_TRUE(live::waitUntil([&] { return editors().size() >= 2; })) << "Ctrl+N never reached the editor\n"
                                                                                  << qPrintable(log);
            ++slowRuns;
            ASSERT_TRUE(endEditors());
            continue;
        }
        RecordProperty("slow_runs", slowRuns);
        EXPECT_TRUE(log.contains(QStringLiteral("SELFTEST keystroke=cmdN target=TextEdit windows_before=1 windows_after=2 result=PASS")))
            << qPrintable(log);
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_TRUE(program.process().readAllStandardOutput().isEmpty()) << "the result is on stderr only";
        return;
    } while (!ceiling.hasExpired());
    ADD_FAILURE() << "the editor was too slow for the self-test's time in every run (" << slowRuns
                  << ") for ten minutes\n" << qPrintable(log);
}

// What a power cut and a hostile applications folder can leave: a zeroed lock file nobody holds and
// desktop entries that are FIFOs (one behind a link). The program starts, binds its triggers and
// ends on SIGTERM all the same.
TEST(ShellLive, AStaleLockAndDesktopEntriesThatWouldBlockStopNeitherTheLaunchNorSigterm) {
    markOnboardingFinished();
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Tessarune")));
    QFile lock(data + QStringLiteral("/Tessarune/tessarune.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray(512, '\0'));
    lock.close();
    const QString applications = data + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    const QString fifo = data + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(applications + QStringLiteral("/fifo.desktop")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, applications + QStringLiteral("/linked.desktop")));

    RunningProgram program;
    const bool started = program.waitForLog(QStringLiteral("TriggerRegistry active"));
    program.process().terminate();
    const bool ended = program.waitForExit();
    if (!ended) {
        for (const QString& path : {fifo, applications + QStringLiteral("/fifo.desktop")}) {
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK)); // let a blocked reader go
        }
    }
    EXPECT_TRUE(started) << qPrintable(program.log());
    ASSERT_TRUE(ended) << "SIGTERM did not end it";
    EXPECT_EQ(program.process().exitCode(), 0) << qPrintable(program.log());
    EXPECT_FALSE(program.log().contains(QStringLiteral("already running")));
}

// The lock is taken before the switches are read: a self-test asked of a second copy says why it
// cannot run and fails, instead of reopening the first copy and reporting success.
TEST(ShellLive, ASelfTestAskedWhileAnotherCopyRunsFailsWithAClearLine) {
    markOnboardingFinished();
    RunningProgram first;
    ASSERT_TRUE(first.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(first.log());

    RunningProgram second({QStringLiteral("--self-test-ring")});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.process().exitCode(), 0);
    EXPECT_TRUE(second.log().contains(QStringLiteral("A self-test cannot run while another copy of Tessarune runs")))
        << qPrintable(second.log());
    live::pump(300); // proves that the running copy hears nothing
    EXPECT_FALSE(first.log().contains(QStringLiteral("Reopen requested"))) << "the running copy was left alone";

    first.process().terminate();
    ASSERT_TRUE(first.waitForExit());
}

// Its display going away ends the program with a non-zero status and a line that says so, instead of
// a copy living on with dead triggers. The program runs on a server of its own here, ended mid-run.
TEST(ShellLive, TheDisplayGoingAwayEndsTheProgramWithAClearLine) {
    markOnboardingFinished();
    int number = 600 + int(QCoreApplication::applicationPid() % 300);
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
           QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
        ++number;
    }
    const QString display = QStringLiteral(":%1").arg(number);
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("+extension"),
                                          QStringLiteral("XTEST"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1280x800x24")});
    ASSERT_TRUE(server.waitForStarted());
    // The socket file is there a moment before the server takes connections on it; the server is
    // ready (and is this one, not another test's on the same number) once a client gets in while it
    // runs.
    const QByteArray name = display.toLatin1();
    ASSERT_TRUE(live::waitUntil([&] {
        xcb_connection_t* probe = xcb_connect(name.constData(), nullptr);
        const bool accepted = xcb_connection_has_error(probe) == 0;
        xcb_disconnect(probe);
        return accepted || server.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(server.state(), QProcess::Running) << "the server on " << qPrintable(display) << " did not start";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    RunningProgram program({}, environment);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program.log());

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(60000));
    ASSERT_TRUE(program.waitForExit()) << "still running without its display";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << qPrintable(program.log());
    EXPECT_NE(program.process().exitCode(), 0);
    // Each of its two connections may notice (under load both do before the program is gone): the
    // line is there, and neither says so twice.
    const int ours = program.log().count(QStringLiteral("The connection to the X display was lost; Tessarune ends"));
    const int qts = program.log().count(QStringLiteral("X11 connection broke"));
    EXPECT_GE(ours + qts, 1) << qPrintable(program.log());
    EXPECT_LE(ours, 1) << qPrintable(program.log());
    EXPECT_LE(qts, 1) << qPrintable(program.log());
    EXPECT_FALSE(program.log().contains(QStringLiteral("X connection was lost")));
}

namespace {

// Where a screen reader finds an element of the program on the screen: the shown element named by the
// last argument, found inside the one named before it, and so on. Prints "EXTENTS x y w h". Run after
// the shared prelude.
constexpr const char* atSpiLocateScript = R"PY(
app_name, path = sys.argv[1], sys.argv[2:]

def shown(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False

def find(node, name, depth=0):
    if node is None or depth > 16:
        return None
    try:
        count = node.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
            if child is not None and child.name == name and shown(child):
                return child
            found = find(child, name, depth + 1)
            if found is not None:
                return found
        except Exception:
            pass
    return None

def extents():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != app_name:
            continue
        app.clearCache()
        node = app
        for name in path:
            # "description=..." checks the element found so far; any other name finds one below it.
            if name.startswith("description="):
                if node.description != name[len("description="):]:
                    return None
            else:
                node = find(node, name)
            if node is None:
                return None
        return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return None

# A list the program rebuilds meanwhile (the sidebar, when start-up's side work seeds a starter)
# drops the objects just found: an element that went away is looked for again.
deadline = time.time() + READ_CEILING_S
while time.time() < deadline:
    try:
        box = extents()
    except Exception:
        box = None
    if box is not None:
        print("EXTENTS %d %d %d %d" % (box.x, box.y, box.width, box.height))
        sys.exit(0)
    time.sleep(0.2)
def dump(node, depth=0):
    if node is None or depth > 16:
        return
    try:
        print("  " * depth + "[%s] %s%s" % (node.getRoleName(), node.name, "" if shown(node) else " (hidden)"))
        for i in range(node.childCount):
            dump(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == app_name:
        dump(app)
print("MISSING %s" % " > ".join(path))
sys.exit(2)
)PY";

// The centre of an element of the running program, as the accessibility bus reports it.
std::optional<QPoint> locate(live::AccessibilityBus& bus, const QStringList& path, QString& output) {
    if (bus.run(atSpiLocateScript, QStringList{QStringLiteral("Tessarune")} + path, output) != 0) {
        return std::nullopt;
    }
    const QStringList parts = output.section(QStringLiteral("EXTENTS "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 4) {
        return std::nullopt;
    }
    const QRect box(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].trimmed().toInt());
    if (!box.isValid()) {
        return std::nullopt;
    }
    // A list item of the excluded applications, found with its switch's state: its switch, at its end.
    if (path.last().startsWith(QStringLiteral("description="))) {
        return QPoint(box.right() - 9 - 17, box.center().y());
    }
    return box.center();
}

// A stored settings file as it is on disk now; null when it cannot be read.
JsonValue storedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return JsonValue();
    }
    try {
        return parseJson(file.readAll());
    } catch (const DecodeError&) {
        return JsonValue();
    }
}

bool storedExclusionsContain(const QString& key) {
    QFile file(AppPaths::dataDir() + QStringLiteral("/excluded_apps.json"));
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(QStringLiteral("\"%1\"").arg(key));
}

// The real program on an accessibility bus with Settings opened by a second launch. This test
// program is the application in front, its window lying below where Settings opens.
struct SettingsOpenedAgain {
    void open() {
        markOnboardingFinished();
        ASSERT_TRUE(bus.ready()) << "no session or accessibility bus could be started";
        front.setWindowTitle(QStringLiteral("front"));
        front.setGeometry(1400, 820, 420, 200);
        ASSERT_TRUE(live::showFocused(front));
        program.emplace(QStringList{}, bus.environment());
        ASSERT_TRUE(program->waitForLog(QStringLiteral("TriggerRegistry active"))) << qPrintable(program->log());
        QProcess second; // the reopen path opens Settings in the running copy
        second.setProcessEnvironment(bus.environment());
        second.start(builtProgram("tessarune"), {});
        ASSERT_TRUE(second.waitForFinished(60000));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("Reopen requested by another launch"))) << qPrintable(program->log());
    }
    // The centre of an element of Settings, which lies outside the test window.
    std::optional<QPoint> where(const QStringList& path) {
        QString found;
        const std::optional<QPoint> at = locate(bus, path, found);
        EXPECT_TRUE(at.has_value()) << qPrintable(found) << qPrintable(program->log());
        EXPECT_FALSE(at && front.frameGeometry().contains(*at)) << "the test window would take the click";
        return at;
    }

    live::AccessibilityBus bus;
    const QString self = *XdgDesktopAppIndex::executableOfProcess(getpid());
    const QString key = QStringLiteral("exec:") + self;
    const QString name = QFileInfo(self).fileName();
    live::KeyRecorder front;
    std::optional<RunningProgram> program;
    live::OtherClient input;
};

} // namespace

// The whole road of an exclusion in the real program, by hand and without a restart: the switch of
// the application in front is turned on in Settings, and the ring's hotkey pressed over that
// application opens nothing; turned off again, the same press opens the ring.
TEST(ShellLive, AnApplicationExcludedInSettingsKeepsTheHotkeyUntilItIsIncludedAgain) {
    SettingsOpenedAgain settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    live::KeyRecorder& front = settings.front;
    RunningProgram& program = *settings.program;
    live::OtherClient& input = settings.input;
    const QString& key = settings.key;
    const QString& name = settings.name;
    const auto clickElement = [&](const QStringList& path) {
        const std::optional<QPoint> at = settings.where(path);
        ASSERT_TRUE(at && live::clickAt(input, *at));
    };
    const xcb_keycode_t control = live::key(macCommand), shift = live::key(macShift), space = live::key(macSpace);
    // Brings the test window forward by a click on it, then presses and lets go of the ring's hotkey
    // once the program has followed the window in front: its triggers released over an excluded
    // application, taken again (on leaving one) over another.
    const auto pressHotkeyOverFront = [&](bool excluded) {
        const QString released = QStringLiteral("an excluded application is in front"),
                      taken = QStringLiteral("triggers taken again");
        const qsizetype mark = program.log().size();
        // Near its right edge, away from wherever the Settings window opens.
        ASSERT_TRUE(live::clickAt(input, front.mapToGlobal(QPoint(front.width() - 24, front.height() / 2))));
        ASSERT_TRUE(live::waitUntil([&] { return front.isActiveWindow(); }));
        ASSERT_TRUE(live::waitUntil([&] {
            const QString log = program.log();
            return excluded ? log.indexOf(released, mark) >= 0 : log.lastIndexOf(taken) >= log.lastIndexOf(released);
        })) << qPrintable(program.log());
        // A tap, handed to the server in one go: a pause between the press and the release (this
        // process put aside on a busy machine) would make a hold of it, whose release closes the ring
        // again, or let the server repeat the key.
        for (xcb_keycode_t k : {control, shift, space}) {
            xcb_test_fake_input(input.xcb(), XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        }
        for (xcb_keycode_t k : {space, shift, control}) {
            xcb_test_fake_input(input.xcb(), XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        }
        input.sync();
    };

    // The stored list is in the program's hands once it says so after the switch.
    const auto listTakenIn = [&](qsizetype mark, int count) {
        const QString line = QStringLiteral("Excluded apps updated → %1").arg(count);
        return live::waitUntil([&] { return program.log().indexOf(line, mark) >= 0; });
    };

    // Excluded by hand on the pane's switch.
    clickElement({QStringLiteral("除外アプリ 0")}); // the row reads its count
    qsizetype switched = program.log().size();
    clickElement({name, QStringLiteral("description=除外しない")});
    ASSERT_TRUE(live::waitUntil([&] { return storedExclusionsContain(key); })) << qPrintable(program.log());
    ASSERT_TRUE(listTakenIn(switched, 1)) << qPrintable(program.log());
    EXPECT_TRUE(live::stillScreen(QGuiApplication::primaryScreen()->geometry())
                    .save(test::artifactsDir() + QStringLiteral("/exclusion-real-program.png")));
    ASSERT_NO_FATAL_FAILURE(pressHotkeyOverFront(true));
    EXPECT_TRUE(live::waitUntil([&] { return front.count(Qt::Key_Space, true) == 1; }))
        << "the excluded application gets its key";
    live::pump(500); // proves that the ring stays closed
    EXPECT_FALSE(live::ringWindowShown(input.xcb(), input.root())) << qPrintable(program.log());
    EXPECT_TRUE(program.waitForLog(QStringLiteral("an excluded application is in front"))) << qPrintable(program.log());

    // Included again: the same press opens the ring over it.
    switched = program.log().size();
    clickElement({name, QStringLiteral("description=除外中")});
    ASSERT_TRUE(live::waitUntil([&] { return !storedExclusionsContain(key); })) << qPrintable(program.log());
    ASSERT_TRUE(listTakenIn(switched, 0)) << qPrintable(program.log());
    ASSERT_NO_FATAL_FAILURE(pressHotkeyOverFront(false));
    EXPECT_TRUE(live::waitUntil([&] { return live::ringWindowShown(input.xcb(), input.root()); }))
        << qPrintable(program.log());
    EXPECT_EQ(front.count(Qt::Key_Space, true), 1) << "the ring took this press";

    program.process().terminate();
    ASSERT_TRUE(program.waitForExit());
}

// A switch in the real program's Settings changes the one stored list: the hotkey, the exclusion
// and the look stored before stay as they were, also when another pane is opened right after it.
TEST(ShellLive, AnExclusionSwitchedInSettingsKeepsTheOtherStoredSettings) {
    const QString excludedPath = AppPaths::dataDir() + QStringLiteral("/excluded_apps.json");
    const QString hotkeyPath = AppPaths::dataDir() + QStringLiteral("/global_hotkey.json");
    const KeyCombo hotkey(49, EventFlags::maskCommand | EventFlags::maskShift);
    {
        GlobalSettingsStore store(UserDefaults::standard(), excludedPath, hotkeyPath);
        test::awaitTask(store.update([&](GlobalSettings& s) {
            s.globalHotkey = hotkey;
            s.excludedBundleIDs = {QStringLiteral("org.example.Kept")};
            s.ringAppearance = RingAppearance(
                RingAppearance::Fields{.ringScale = 1.1, .labelDisplay = RingAppearance::LabelDisplay::textOnly});
        }));
    }
    SettingsOpenedAgain settings;
    ASSERT_NO_FATAL_FAILURE(settings.open());
    // The row reads the stored count.
    const std::optional<QPoint> excludedRow = settings.where({QStringLiteral("除外アプリ 1")});
    ASSERT_TRUE(excludedRow && live::clickAt(settings.input, *excludedRow));
    const std::optional<QPoint> toggle = settings.where({settings.name, QStringLiteral("description=除外しない")});
    const std::optional<QPoint> appearanceRow = settings.where({QStringLiteral("Lurel の見た目")});
    ASSERT_TRUE(toggle && appearanceRow);
    // The switch, then at once the next pane.
    ASSERT_TRUE(live::clickAt(settings.input, *toggle));
    ASSERT_TRUE(live::clickAt(settings.input, *appearanceRow));
    ASSERT_TRUE(live::waitUntil([&] { return storedExclusionsContain(settings.key); }))
        << qPrintable(settings.program->log());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir()
                                                                     + QStringLiteral("/exclusion-keeps-settings.png")));

    EXPECT_EQ(storedFile(excludedPath), JsonValue::array({"org.example.Kept", settings.key.toStdString()}));
    EXPECT_EQ(storedFile(hotkeyPath), hotkey.toJson());
    const JsonValue keys = storedFile(UserDefaults::standard().filePath());
    ASSERT_TRUE(keys.is_object());
    EXPECT_EQ(keys.value("globalSettings.ring.ringScale", JsonValue()), JsonValue(1.1)) << keys.dump();
    EXPECT_EQ(keys.value("globalSettings.ring.labelDisplay", JsonValue()), JsonValue("textOnly")) << keys.dump();

    settings.program->process().terminate();
    ASSERT_TRUE(settings.program->waitForExit());
}
