#pragma once

#include "Live/LiveSupport.hpp"
#include "Platform/KeyCodeMap.hpp"
#include "Support/MacKeyCodes.hpp"
#include "Support/TestEnvironment.hpp"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace tessarune::live {

// What the AT-SPI clients share, in Debian's own python3 with pyatspi: reading every element of an
// application afresh, reading until a condition holds or 60 s have passed, doing a step again when an
// element it used went away meanwhile, and ending a listener with its test. Given a list in `managed`, the walk goes as a screen reader's does: a container that
// manages its descendants is put there and not walked into.
inline constexpr const char* atSpiClientPrelude = R"PY(
import os, sys, time
import pyatspi
from gi.repository import Atspi, GLib

# A program on a busy machine may take seconds to answer. Left alone, the library gives up on a call
# after 0.8 s once the program has been up 15 s and answers an empty name, so a listener would drop
# the event it was reading. Wait up to 30 s, within the tests' own ceilings.
Atspi.set_timeout(30000, 15000)

# A listener's event loop runs until the test that started it is gone (the test kills it when it is
# done with it), so that it hears for as long as its test needs, however slow the machine.
def stop_with_the_test():
    parent = os.getppid()
    GLib.timeout_add(250, lambda: pyatspi.Registry.stop() if os.getppid() != parent else True)

def elements(app_name, managed=None):
    found = []
    def walk(node, depth):
        if node is None or depth > 40:
            return
        try:
            name, role, count = node.name, node.getRoleName(), node.childCount
            manages = managed is not None and node.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS)
        except Exception:
            return
        found.append((node, name, role, depth))
        if manages:
            managed.append(node)
            return
        for i in range(count):
            try:
                walk(node.getChildAtIndex(i), depth + 1)
            except Exception:
                pass
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == app_name:
            app.clearCache()
            walk(app, 0)
    return found

# A program on a crowded machine may show what a click asked for many seconds later: what is read
# right after a click or an event is read again until it shows or this ceiling passes.
READ_CEILING_S = 60

def poll(app_name, done):
    deadline = time.time() + READ_CEILING_S
    while True:
        found = elements(app_name)
        if done(found) or time.time() >= deadline:
            return found
        time.sleep(0.2)

# An element the program drops while it is read (a list rebuilt, a pane replaced) raises on its next
# call. A step that finds its elements afresh and uses them is run again then, until it goes through
# or the read ceiling has passed (the last failure is raised).
def again(step):
    deadline = time.time() + READ_CEILING_S
    while True:
        try:
            return step()
        except Exception:
            if time.time() >= deadline:
                raise
            time.sleep(0.2)
)PY";

// What a screen reader does: waits until the application shows every named push button or menu item
// (the ring's items are menu items), prints what it found, then runs the press action of one of them.
// Arguments: application name, the element to press, further names that must be there.
inline constexpr const char* atSpiPressScript = R"PY(
app_name, target, wanted = sys.argv[1], sys.argv[2], set(sys.argv[2:])

pressable = ("push button", "menu item")

def buttons(found):
    return {name for (_, name, role, _) in found if role in pressable}

def press():
    found = poll(app_name, lambda found: wanted <= buttons(found))
    missing = wanted - buttons(found)
    if missing:
        return found, missing, [], False
    target_node = next(node for (node, name, role, _) in found if role in pressable and name == target)
    action = target_node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = next((i for i, n in enumerate(names) if n.lower() == "press"), None)
    if index is not None:
        action.doAction(index)
    return found, missing, names, index is not None

found, missing, names, pressed = again(press)
for (_, name, role, depth) in found:
    print("  " * depth + "[%s] %s" % (role, name))
if missing:
    print("MISSING %s" % ", ".join(sorted(missing)))
    sys.exit(2)
print("ACTIONS %s" % ",".join(names))
if not pressed:
    sys.exit(3)
print("PRESSED %s" % target)
)PY";

// Where named elements of an application are on the screen, as a screen reader finds them. A name is
// a push button's or a menu item's, or "role=name" for another role; prints "name<TAB>x<TAB>y<TAB>width<TAB>height"
// for the first element of each once all are there.
// Arguments: application name, then the names.
inline constexpr const char* atSpiExtentsScript = R"PY(
app_name, wanted = sys.argv[1], sys.argv[2:]
lookups = {}
for lookup in wanted:
    role, sep, name = lookup.partition("=")
    lookups[lookup] = ((role,), name) if sep else (("push button", "menu item"), lookup)

def matched(found):
    result = {}
    for (node, name, role, _) in found:
        for lookup, (want_roles, want_name) in lookups.items():
            if lookup not in result and role in want_roles and name == want_name:
                result[lookup] = node
    return result

# A list that rebuilds its rows (a publish while the program starts) drops the objects just found:
# look again until every element answers where it is.
def locate():
    located = matched(poll(app_name, lambda found: len(matched(found)) == len(lookups)))
    return located, {lookup: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for lookup, node in located.items()}

located, extents = again(locate)
for lookup, (x, y, w, h) in extents.items():
    print("%s\t%d\t%d\t%d\t%d" % (lookup, x, y, w, h))
sys.exit(0 if len(located) == len(lookups) else 2)
)PY";

// Prints the whole name of the first push button whose name begins with the argument, once there is one.
// Arguments: application name, beginning.
inline constexpr const char* atSpiButtonByBeginningScript = R"PY(
app_name, beginning = sys.argv[1], sys.argv[2]
def named(found):
    return [name for (_, name, role, _) in found if role == "push button" and name.startswith(beginning)]
names = named(poll(app_name, lambda found: bool(named(found))))
print(names[0] if names else "")
sys.exit(0 if names else 2)
)PY";

// Waits until an element of an application is in every wanted state; prints "STATES" and the
// lookup then, or the elements with their states and exits 2 when it is not within 60 s. A lookup is
// "role=name" (a name ending in "*" matches by its beginning) or a push button's or menu item's name.
// A wanted state is an AT-SPI state ("focused", "selected", "checked", "active", ...),
// "all-text-selected" (its whole text is selected: what is typed next replaces it), or "text=..."
// (the text it holds). Arguments: application name, lookup, the wanted states.
inline constexpr const char* atSpiStatesScript = R"PY(
app_name, lookup, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
role, sep, name = lookup.partition("=")
roles = (role,) if sep else ("push button", "menu item")
if not sep:
    name = lookup
prefix = name.endswith("*")
if prefix:
    name = name[:-1]

def named(n):
    return n.startswith(name) if prefix else n == name

def holds(node, want):
    if want == "all-text-selected":
        text = node.queryText()
        if text.characterCount == 0:
            return True
        if text.getNSelections() != 1:
            return False
        start, end = text.getSelection(0)
        return start == 0 and end == text.characterCount
    if want.startswith("text="):
        return node.queryText().getText(0, -1) == want[5:]
    return node.getState().contains(getattr(pyatspi, "STATE_" + want.upper().replace("-", "_")))

def target(found):
    for (node, n, r, _) in found:
        try:
            if r in roles and named(n) and all(holds(node, w) for w in wanted):
                return node
        except Exception:
            pass
    return None

found = poll(app_name, lambda f: target(f) is not None)
if target(found) is None:
    for (node, n, r, depth) in found:
        try:
            states = ",".join(getattr(s, "value_nick", str(s)) for s in node.getState().getStates())
        except Exception:
            states = "?"
        print("  " * depth + "[%s] %s {%s}" % (r, n, states))
    print("NOT %s: %s" % (lookup, " ".join(wanted)))
    sys.exit(2)
print("STATES %s" % lookup)
)PY";

// One thing a screen reader does to the first element "role=name" of the application that answers it,
// once it is there ("role^=start" takes the first whose name starts so, "role$=name" the last of that
// name):
//   find              nothing more
//   press             runs its press action (its first, where it names none so)
//   settext VALUE     sets its text through the editable-text interface
//   read              prints "READ <states>|<description>" (AT-SPI's state names, comma-joined)
//   value             prints "VALUE <current> <minimum> <maximum> <step>"
//   setvalue VALUE    sets its value through the value interface
// Exits 2 (after printing what there is) when the element does not come.
// Arguments: application name, the element, the verb, the value.
inline constexpr const char* atSpiReaderDoesScript = R"PY(
app_name, lookup, verb = sys.argv[1], sys.argv[2], sys.argv[3]
value = sys.argv[4] if len(sys.argv) > 4 else ""
want_role, _, want_name = lookup.partition("=")
prefix = want_role.endswith("^")
last = want_role.endswith("$")
want_role = want_role.rstrip("^$")

def named(name):
    return name.startswith(want_name) if prefix else name == want_name

def usable(node):
    try:
        if verb == "press":
            return node.queryAction().nActions > 0
        if verb == "settext":
            node.queryEditableText()
        elif verb in ("value", "setvalue"):
            node.queryValue()
        return True
    except Exception:
        return False

def target(found):
    matches = [node for (node, name, role, _) in found if role == want_role and named(name) and usable(node)]
    return (matches[-1] if last else matches[0]) if matches else None

def step():
    found = poll(app_name, lambda f: target(f) is not None)
    node = target(found)
    if node is None:
        return found, None
    if verb == "press":
        action = node.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        action.doAction(next((i for i, n in enumerate(names) if n in ("press", "showmenu")), 0))
    elif verb == "settext":
        node.queryEditableText().setTextContents(value)
    elif verb == "read":
        states = ",".join(s.value_nick for s in node.getState().getStates())
        print("READ %s|%s" % (states, node.description))
    elif verb == "value":
        v = node.queryValue()
        print("VALUE %g %g %g %g" % (v.currentValue, v.minimumValue, v.maximumValue, v.minimumIncrement))
    elif verb == "setvalue":
        node.queryValue().currentValue = float(value)
    return found, node

found, node = again(step)
if node is None:
    for (_, name, role, depth) in found:
        print("  " * depth + "[%s] %s" % (role, name))
    print("MISSING %s" % lookup)
    sys.exit(2)
print("DONE")
)PY";

// The ring a screen reader hears (the shown element described by its number of items): prints
// "RING <name><TAB><description>" once one is shown; exits 2 when none is within 60 s.
// Arguments: application name.
inline constexpr const char* atSpiRingScript = R"PY(
app_name = sys.argv[1]

def ring(found):
    for (node, name, role, _) in found:
        try:
            if node.description.endswith("項目") and node.getState().contains(pyatspi.STATE_SHOWING):
                return "%s\t%s" % (name, node.description)
        except Exception:
            pass
    return None

heard = ring(poll(app_name, lambda found: ring(found) is not None))
if heard is None:
    sys.exit(2)
print("RING %s" % heard)
)PY";

// A session bus of the test's own with the accessibility bus started on it, so that the program
// and the AT-SPI client meet there and nowhere else (an earlier test's bus is long gone).
class AccessibilityBus {
public:
    AccessibilityBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !waitUntil([&] { return m_daemon.canReadLine(); }, 5000)) {
            return;
        }
        const QString session = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session);
        m_environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        // Asking for the address starts the accessibility bus. The client is told it directly rather
        // than through the display's root window, where an earlier test's bus may have left its own.
        QProcess ask;
        ask.setProcessEnvironment(m_environment);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("--print-reply=literal"),
                   QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
        if (!ask.waitForFinished(10000) || ask.exitCode() != 0) {
            return;
        }
        const QString accessibility = QString::fromUtf8(ask.readAllStandardOutput()).trimmed();
        if (accessibility.isEmpty()) {
            return;
        }
        // Qt 6.4 finds the bus through the session bus only (it ignores AT_SPI_BUS_ADDRESS).
        m_clientEnvironment = m_environment;
        m_clientEnvironment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), accessibility);
        m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_ready = true;
    }
    ~AccessibilityBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool ready() const { return m_ready; }
    // The environment a program joins the bus with, and the one an AT-SPI client is run with.
    const QProcessEnvironment& environment() const { return m_environment; }
    const QProcessEnvironment& clientEnvironment() const { return m_clientEnvironment; }

    // Runs the AT-SPI client (Debian's python3 with pyatspi) against `app`: presses `target` once
    // every name is there. Answers its exit code; its output is left in `output`.
    int press(const QString& app, const QString& target, const QStringList& alsoThere, QString& output) {
        output = runClient(atSpiPressScript, QStringList{app, target} + alsoThere);
        return m_lastExitCode;
    }

    // The screen rectangles of the named elements of `app` (see atSpiExtentsScript), once all are
    // there; empty when one is missing after 60 s. The client's output is left in `output`.
    QMap<QString, QRect> locate(const QString& app, const QStringList& names, QString& output) {
        output = runClient(atSpiExtentsScript, QStringList{app} + names);
        QMap<QString, QRect> found;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 5) {
                found.insert(parts[0], QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt()));
            }
        }
        return found.size() == names.size() ? found : QMap<QString, QRect>();
    }

    // Waits until the element `lookup` of `app` is in every one of `states` (see atSpiStatesScript):
    // the field focused before keys are typed into it, its text selected before it is typed over.
    // False, with what the client saw in `output`, when that does not come within 60 s.
    bool waitForStates(const QString& app, const QString& lookup, const QStringList& states, QString& output) {
        output = runClient(atSpiStatesScript, QStringList{app, lookup} + states);
        return m_lastExitCode == 0;
    }

    // The shown ring of `app` as a screen reader hears it (see atSpiRingScript); none when it hears
    // none within 60 s. The client's output is left in `output`.
    struct HeardRing {
        QString name;
        QString description; // its number of items
    };
    std::optional<HeardRing> heardRing(const QString& app, QString& output) {
        output = runClient(atSpiRingScript, {app});
        const qsizetype at = output.indexOf(QStringLiteral("RING "));
        if (m_lastExitCode != 0 || at < 0) {
            return std::nullopt;
        }
        const QString line = output.mid(at + 5).section(QLatin1Char('\n'), 0, 0);
        return HeardRing{line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1)};
    }

    // Runs `script` (after the shared prelude) with `arguments`; answers its exit code, its output
    // left in `output`.
    int run(const char* script, const QStringList& arguments, QString& output) {
        output = runClient(script, arguments);
        return m_lastExitCode;
    }

private:
    // Runs Debian's python3 with pyatspi on `script`; answers what it printed.
    QString runClient(const char* script, const QStringList& arguments) {
        const QByteArray program = QByteArray(atSpiClientPrelude) + script;
        m_lastExitCode = -1;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("client.py")));
        if (!file.open(QIODevice::WriteOnly) || file.write(program) < 0) {
            return {};
        }
        file.close();
        QProcess client;
        client.setProcessEnvironment(m_clientEnvironment);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("/usr/bin/python3"), QStringList{file.fileName()} + arguments);
        // The program under test runs in this process's event loop in some tests: keep it turning.
        // A walk over a large window reads every element over the bus: about 20 s for 10,000 rows
        // under a loaded sanitizer build, minutes on two cores shared with other suites.
        waitUntil([&] { return client.state() == QProcess::NotRunning; }, 300000);
        if (client.state() != QProcess::NotRunning) {
            client.kill();
            client.waitForFinished(3000);
        }
        m_lastExitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
        return QString::fromUtf8(client.readAll());
    }

    QProcess m_daemon;
    QProcessEnvironment m_environment;
    QProcessEnvironment m_clientEnvironment;
    bool m_ready = false;
    int m_lastExitCode = -1;
};

// A click on the text field `lookup` of `app` at `at` (where locate() found it), then Ctrl+A, each
// step waited for over the bus: the field has the focus, then its whole text is selected. What is
// typed next replaces the text. False, with what the client saw in `output`, when a step does not come.
inline bool focusAndSelectAll(AccessibilityBus& bus, LiveInput& input, const QString& app, const QString& lookup,
                              QPoint at, QString& output) {
    input.click(at);
    if (!bus.waitForStates(app, lookup, {QStringLiteral("focused")}, output)) {
        return false;
    }
    input.chord({key(test::macKeys::macCommand), key(test::macKeys::macA)}); // Ctrl+A
    return bus.waitForStates(app, lookup, {QStringLiteral("focused"), QStringLiteral("all-text-selected")}, output);
}

} // namespace tessarune::live
