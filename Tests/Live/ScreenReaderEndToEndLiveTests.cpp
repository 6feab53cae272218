#include "Live/AtSpiSupport.hpp"
#include "Live/LiveSupport.hpp"
#include "Live/ProgramUnderTest.hpp"
#include "Live/StartedProgram.hpp"

#include "Data/Stores/GlobalSettingsStore.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestArtifacts.hpp"
#include "Utilities/AppPaths.hpp"
#include "Utilities/UserDefaults.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>

using namespace tessarune;
using namespace tessarune::live;
using namespace Qt::StringLiterals;

namespace screen_reader_e2e {

using namespace test::macKeys;

void saveScreen(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::artifactsDir() + u"/screen-reader-e2e-"_s + name +
                                                         u".png"_s);
}

QByteArray windowProperty(OtherClient& client, xcb_window_t window, const char* name, xcb_atom_t type) {
    auto* reply = xcb_get_property_reply(client.xcb(), xcb_get_property(client.xcb(), 0, window, client.atom(name), type, 0, 256),
                                         nullptr);
    QByteArray value;
    if (reply != nullptr) {
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    }
    free(reply);
    return value;
}

qint64 windowPid(OtherClient& client, xcb_window_t window) {
    const QByteArray pid = windowProperty(client, window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    std::uint32_t value = 0;
    if (pid.size() >= 4) {
        std::memcpy(&value, pid.constData(), sizeof value);
    }
    return value;
}

// A window as a failure message names it: its title and the process that owns it.
std::string describeWindow(OtherClient& client, xcb_window_t window) {
    const QByteArray title = windowProperty(client, window, "_NET_WM_NAME", client.atom("UTF8_STRING"));
    return QStringLiteral("0x%1 \"%2\" pid %3")
        .arg(window, 0, 16)
        .arg(QString::fromUtf8(title))
        .arg(windowPid(client, window))
        .toStdString();
}

GlobalSettings storedSettings() {
    auto store = std::make_shared<GlobalSettingsStore>(UserDefaults(), AppPaths::dataDir() + u"/excluded_apps.json"_s,
                                                       AppPaths::dataDir() + u"/global_hotkey.json"_s);
    auto reading = store->current();
    return test::awaitTask(std::move(reading));
}

// A screen reader's client (Debian's python3 with pyatspi) running beside the test, so that the test
// can press keys while it listens; its output is read once it has ended.
class ReaderClient {
public:
    ReaderClient(const AccessibilityBus& bus, const char* script, const QStringList& arguments) {
        QFile file(m_dir.filePath(u"client.py"_s));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(atSpiClientPrelude) + script);
            file.close();
        }
        m_process.setProcessEnvironment(bus.clientEnvironment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(u"/usr/bin/python3"_s, QStringList{file.fileName()} + arguments);
    }
    ~ReaderClient() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    ReaderClient(const ReaderClient&) = delete;
    ReaderClient& operator=(const ReaderClient&) = delete;

    // What it printed so far.
    QString output() {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool waitFor(const QString& line, int timeoutMs = 60000) {
        return waitUntil([&] { return output().contains(line) || m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
               output().contains(line);
    }
    int finish(int timeoutMs = 60000) {
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        output();
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
                   ? m_process.exitCode()
                   : -1;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

// Through the sidebar to the excluded applications, the reader's action on the probe's switch and on
// the search's clear button; then to the look, the reader's action on a segment. Each time it waits
// for the host's answer.
// Arguments: application name, the probe application's name.
constexpr const char* controlsScript = R"PY(
app_name, probe = sys.argv[1], sys.argv[2]

def find(found, role, match):
    return next((node for (node, name, r, _) in found if r == role and match(name)), None)

def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("ACTIONS [%s] %s: %s" % (node.getRoleName(), node.name, ",".join(names)))
    sys.stdout.flush()
    action.doAction(0)

def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)

def wait_for(done):
    deadline = time.time() + READ_CEILING_S
    while not done() and time.time() < deadline:
        time.sleep(0.1)
    return done()

def dump(found):
    for (_, name, role, depth) in found:
        print("  " * depth + "[%s] %s" % (role, name))

def pressable(node):
    try:
        node.queryAction()
        return True
    except Exception:
        return False

# The sidebar is built while Settings opens: a row seen early may be gone before it is pressed, and
# is then found again.
row = lambda f: find(f, "list item", lambda n: n.startswith("除外アプリ"))
def press_row():
    found = poll(app_name, lambda f: row(f) is not None and pressable(row(f)))
    if row(found) is not None:
        press(row(found))
    return found
found = again(press_row)
if row(found) is None:
    dump(found); print("NO EXCLUSION ROW"); sys.exit(2)

# The probe's row of the list: an item named for the application, described by its switch's state.
def probe_switch(found):
    for (node, name, role, _) in found:
        try:
            if role == "list item" and name == probe and node.description in ("除外しない", "除外中"):
                return node
        except Exception:
            pass
    return None
found = poll(app_name, lambda f: probe_switch(f) is not None)
switch = probe_switch(found)
if switch is None:
    dump(found); print("NO SWITCH"); sys.exit(3)
print("SWITCH CHECKED BEFORE %s" % checked(switch))
press(switch)
print("SWITCH CHECKED AFTER %s" % wait_for(lambda: checked(switch)))
sys.stdout.flush()

# The pane's search: text set through the reader, then its clear button pressed.
entry = lambda f: find(f, "entry", lambda n: True) or find(f, "text", lambda n: True)
found = elements(app_name)
field = entry(found)
if field is None:
    dump(found); print("NO SEARCH FIELD"); sys.exit(6)
field.queryEditableText().setTextContents("Reader")
clear = lambda f: find(f, "push button", lambda n: n == "検索をクリア")
found = poll(app_name, lambda f: clear(f) is not None)
if clear(found) is None:
    dump(found); print("NO CLEAR BUTTON"); sys.exit(7)
press(clear(found))
text = lambda: field.queryText().getText(0, -1)
print("SEARCH CLEARED %s" % wait_for(lambda: text() == ""))
sys.stdout.flush()

look = lambda f: find(f, "list item", lambda n: n.startswith("Lurel の見た目"))
found = poll(app_name, lambda f: look(f) is not None)
if look(found) is None:
    dump(found); print("NO LOOK ROW"); sys.exit(4)
press(look(found))
segment = lambda f: find(f, "radio button", lambda n: n == "アイコンとタイトル")
other = lambda f: find(f, "radio button", lambda n: n == "アイコンのみ")
found = poll(app_name, lambda f: segment(f) is not None and other(f) is not None)
if segment(found) is None or other(found) is None:
    dump(found); print("NO SEGMENT"); sys.exit(5)
chosen, previous = segment(found), other(found)
print("SEGMENT CHECKED BEFORE %s %s" % (checked(chosen), checked(previous)))
press(chosen)
print("SEGMENT CHOSEN %s" % wait_for(lambda: checked(chosen) and not checked(previous)))
)PY";

// Listens as a screen reader does while the ring opens and an item is chosen by its key: prints the
// window that is named after a menu and described by its count, and each item that takes the
// reader's focus with its key binding. Arguments: application name, the item's name.
constexpr const char* ringListenerScript = R"PY(
from gi.repository import GLib
app_name, item_name = sys.argv[1], sys.argv[2]
opened = set()

def from_app(source):
    try:
        return source.getApplication().name == app_name
    except Exception:
        return False

def on_event(event):
    source = event.source
    if not from_app(source):
        return
    try:
        name, description, role = source.name, source.description, source.getRoleName()
    except Exception:
        return
    if description.endswith("項目") and (name, description) not in opened:
        opened.add((name, description))
        print("OPENED [%s] %s | %s (%s)" % (role, name, description, event.type))
    if event.type.startswith("object:state-changed:focused") and event.detail1 == 1 and role != "window":
        binding = ""
        try:
            action = source.queryAction()
            binding = action.getKeyBinding(0)
        except Exception:
            pass
        print("FOCUSED [%s] %s key=%s" % (role, name, binding))
        if name == item_name:
            pyatspi.Registry.stop()
    sys.stdout.flush()

for kind in ("object:state-changed", "object:property-change:accessible-name",
             "object:property-change:accessible-description", "window:create", "focus:", "object:children-changed"):
    pyatspi.Registry.registerEventListener(on_event, kind)
stop_with_the_test()
GLib.timeout_add(300, lambda: (print("READY"), sys.stdout.flush(), False)[2])
pyatspi.Registry.start()
)PY";

// The real program, driven as a screen reader drives it: the switch that excludes a running
// application, a glyph button and a segment of the look each do, through the reader's action, what a
// click does.
TEST(ScreenReaderEndToEnd, ReaderActionsOnASwitchAndASegmentDoWhatAClickDoes) {
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + u"/applications"_s;
    QDir().mkpath(applications);
    QFile entry(applications + u"/reader-probe.desktop"_s);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Reader Probe\nExec=reader-probe\nStartupWMClass=ReaderProbe\n");
    entry.close();

    // The probe is up before the program, so the first-run window, mapped after it, keeps the keys.
    OtherClient probeClient;
    ProbeWindow probe(probeClient, "reader", "ReaderProbe", 1);
    StartedProgram started;
    ASSERT_NO_FATAL_FAILURE(started.start(StartedProgram::FirstRun::shown));
    AccessibilityBus& bus = started.bus;
    LiveInput input;
    ASSERT_NO_FATAL_FAILURE(started.openSettingsWithKeys(input.client()));

    ReaderClient reader(bus, controlsScript, {u"Tessarune"_s, u"Reader Probe"_s});
    ASSERT_TRUE(reader.waitFor(u"SWITCH CHECKED AFTER"_s)) << qPrintable(reader.output());
    EXPECT_TRUE(reader.output().contains(u"SWITCH CHECKED BEFORE False"_s)) << qPrintable(reader.output());
    EXPECT_TRUE(reader.output().contains(u"SWITCH CHECKED AFTER True"_s)) << qPrintable(reader.output());
    EXPECT_TRUE(waitUntil([] { return storedSettings().excludedBundleIDs == std::vector<QString>{u"reader-probe"_s}; }))
        << "the reader's action excludes the application, as a click does";
    saveScreen(u"excluded"_s);

    EXPECT_EQ(reader.finish(), 0) << qPrintable(reader.output());
    EXPECT_TRUE(reader.output().contains(u"SEARCH CLEARED True"_s)) << qPrintable(reader.output());
    EXPECT_TRUE(reader.output().contains(u"SEGMENT CHECKED BEFORE False True"_s)) << qPrintable(reader.output());
    EXPECT_TRUE(reader.output().contains(u"SEGMENT CHOSEN True"_s)) << qPrintable(reader.output());
    saveScreen(u"segment"_s);
}

// The ring keeps the focus where it was; a reader hears a menu open (its name and its number of
// items) and hears the item chosen by its selection key, with that key as its key binding.
TEST(ScreenReaderEndToEnd, TheRingIsAnnouncedAndTheItemChosenByItsKeyIsHeard) {
    // No first-run window: mapped and activated whenever the window manager gets to it, it would take
    // the focus from the window put in front below.
    ASSERT_TRUE(UserDefaults::standard().setBool(u"hasFinishedOnboarding"_s, true));
    AccessibilityBus bus;
    ASSERT_TRUE(bus.ready());
    ProgramUnderTest program(bus.environment());
    ASSERT_TRUE(program.waitForLog(u"TriggerRegistry active"_s)) << qPrintable(program.log());
    LiveInput input;
    KeyRecorder front;
    front.setWindowTitle(u"front"_s);
    ASSERT_TRUE(showFocused(front));

    ReaderClient reader(bus, ringListenerScript, {u"Tessarune"_s, u"コピー"_s});
    ASSERT_TRUE(reader.waitFor(u"READY"_s)) << qPrintable(reader.output());
    // The X input focus, as the window system holds it (the ring's keyboard grab leaves it alone).
    const auto inputFocus = [&] {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(input.client().xcb(), xcb_get_input_focus(input.client().xcb()), nullptr);
        const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
        free(reply);
        return focus;
    };
    const auto frontId = static_cast<xcb_window_t>(front.winId());
    QElapsedTimer sinceActivated;
    sinceActivated.start();
    waitUntil([&] {
        if (inputFocus() == frontId) {
            return true;
        }
        if (sinceActivated.elapsed() > 2000) { // the window manager may have dropped an earlier request
            front.activateWindow();
            sinceActivated.restart();
        }
        return false;
    });
    const xcb_window_t before = inputFocus();
    ASSERT_EQ(before, frontId)
        << "focus on " << describeWindow(input.client(), before) << "; program pid " << program.process().processId()
        << "; front " << describeWindow(input.client(), front.winId());
    bool keptFocus = false;
    ASSERT_TRUE(openRingAndPick(input.client(), macTwo, test::artifactsDir() + u"/screen-reader-e2e-ring.png"_s,
                                [&] { keptFocus = inputFocus() == before; }))
        << qPrintable(program.log());
    EXPECT_TRUE(keptFocus) << "the window in front keeps the focus while the ring is open";
    EXPECT_EQ(reader.finish(), 0) << qPrintable(reader.output());
    const QString heard = reader.output();
    EXPECT_TRUE(heard.contains(u"項目"_s) && heard.contains(u"OPENED [popup menu] "_s)) << qPrintable(heard);
    EXPECT_TRUE(heard.contains(u"FOCUSED [menu item] コピー key=2"_s)) << qPrintable(heard);
    std::cout << qPrintable(heard) << std::endl;
}

} // namespace screen_reader_e2e
